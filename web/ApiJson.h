// The API's answers, for scripts: an array of objects, one per row, with lowercase keys;
// byte counts and sequences are numbers, addresses, MACs and names text, times ISO 8601.
// The page has its own answer with the window's display texts (web/ViewJson.h).
#pragma once

#include "core/Tables.h"
#include "history/UsageStore.h"
#include "present/ClientGrid.h"
#include "present/HostGrid.h"
#include "remotes/DeviceTops.h"
#include "service/DeviceAlerts.h"

#include <QByteArray>
#include <vector>

// ip, up_bytes, down_bytes, sequence, lost_flows, last_flow.
QByteArray RouterValues(const QList<TRouterRow>& routers);
// ip, mac, name, nic, online, addresses, up_bytes, down_bytes, cup_bytes, cdown_bytes,
// last_traffic, last_seen.
QByteArray HostValues(const std::vector<HostView>& hosts);
// mac, name, rssi, router, location, online, last_seen.
QByteArray ClientValues(const std::vector<ClientView>& clients);
// The flow log, newest first (only the flows of filter's addresses, where it names any):
// src, src_port, dst, dst_port, bytes, src_local, dst_local. The caller holds the lock.
QByteArray FlowValues(const TTables& tables, const std::vector<TAddress>& filter);

// A device's usage, one object per span: start (ISO 8601 date or time), up_bytes, down_bytes.
QByteArray UsageValues(const std::vector<TUsagePoint>& spans, TStep step,
                       const TCalendar& calendar);
// Every device's totals: device, name, up_bytes, down_bytes.
QByteArray UsageTotalValues(const std::vector<TUsageStore::TDeviceTotal>& devices);

// The last alerts, newest first: kind, device, name, addresses, time, private, message.
// A device's top lists: {"remotes": [{"address", "bytes", "error_bytes", "asn", "as_name",
// "country"}], "ports": [{"port", "bytes", "error_bytes"}], "networks": [{"asn", "as_name",
// "bytes"}]}, each heaviest first; what is unknown is null. bytes may be high by at most
// error_bytes.
QByteArray TopValues(const TDeviceTops& tops);

QByteArray EventValues(const std::deque<TAlertEvent>& events);
