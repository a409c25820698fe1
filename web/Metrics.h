// The collector's figures in the Prometheus text format (version 0.0.4), for /metrics:
// what came in and what was refused, the tables and their bounds, the export. Gathered on
// the user-interface thread in one short look; written here without any server.
#pragma once

#include "core/Tables.h"
#include "export/Msgthread.h"
#include "intake/FlowIntake.h"
#include "service/Collector.h"
#include "service/DeviceAlerts.h"

#include <QByteArray>
#include <array>
#include <optional>

struct TMetricsValues {
    TIntakeCounts Intake;
    quint64 StationDatagrams = 0;
    quint64 NewDevices = 0;          // announced or not
    std::vector<TQuotaState> Quotas; // the devices with a quota only
    TKernelDrops KernelDrops;
    TTables::TLimitCounts Limits;
    int Routers = 0;
    int Hosts = 0;
    int Clients = 0;
    qsizetype ExportQueue = 0;
    quint64 ExportQueueDropped = 0;
    // By job (traffic, state); nothing before the export threads exist.
    std::array<std::optional<msgthread::Counts>, 2> Export;
    qint64 NowMs = 0; // the wall clock, for the age of the last export
    // The web view's own: requests answered, by what was asked for; connections open and
    // closed for passing a bound.
    quint64 PageRequests = 0;
    quint64 ApiRequests = 0;
    quint64 MetricsRequests = 0;
    int WebConnections = 0;
    quint64 WebConnectionsRefused = 0;
};

TMetricsValues GatherMetrics(const TCollector& collector, const TDaten& daten);
QByteArray MetricsText(const TMetricsValues& values);
