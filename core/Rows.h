// The rows of the collector's tables and its settings, as plain values. Every field
// carries the name of its column; all texts are 8-bit and kept byte for byte. Counters are
// decimal texts (core/Counter.h), times day-fraction texts (core/Clock.h).
#pragma once

#include <QByteArray>
#include <QList>

struct TRouterRow {
    QByteArray RouterIp;
    QByteArray RouterSequence;
    QByteArray RouterLastFlowTime;
    QByteArray RouterDownBytes = "0";
    QByteArray RouterUpBytes = "0";
    QByteArray RouterCountedSequence;
    QByteArray RouterLostFlows = "0";

    bool operator==(const TRouterRow&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("RouterIp", row.RouterIp);
        visit("RouterSequence", row.RouterSequence);
        visit("RouterLastFlowTime", row.RouterLastFlowTime);
        visit("RouterDownBytes", row.RouterDownBytes);
        visit("RouterUpBytes", row.RouterUpBytes);
        visit("RouterCountedSequence", row.RouterCountedSequence);
        visit("RouterLostFlows", row.RouterLostFlows);
    }
};

struct THostRow {
    QByteArray HostLastTraffic = "0";
    QByteArray HostIp;
    QByteArray HostMac;
    QByteArray HostName = "-";
    QByteArray HostDownBytes = "0";
    QByteArray HostUpBytes = "0";
    QByteArray HostCurrentDownBytes = "0";
    QByteArray HostCurrentUpBytes = "0";
    QByteArray HostPortTraffic;
    QByteArray HostOnline = "1";
    QByteArray HostLastSeen;
    QByteArray HostDevice;

    bool operator==(const THostRow&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("HostLastTraffic", row.HostLastTraffic);
        visit("HostIp", row.HostIp);
        visit("HostMac", row.HostMac);
        visit("HostName", row.HostName);
        visit("HostDownBytes", row.HostDownBytes);
        visit("HostUpBytes", row.HostUpBytes);
        visit("HostCurrentDownBytes", row.HostCurrentDownBytes);
        visit("HostCurrentUpBytes", row.HostCurrentUpBytes);
        visit("HostPortTraffic", row.HostPortTraffic);
        visit("HostOnline", row.HostOnline);
        visit("HostLastSeen", row.HostLastSeen);
        visit("HostDevice", row.HostDevice);
    }
};

struct TClientRow {
    QByteArray ClientRssi;
    QByteArray ClientMac;
    QByteArray ClientLastSeen;
    QByteArray ClientApIp;
    QByteArray ClientName;
    QByteArray ClientLocation;

    bool operator==(const TClientRow&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("ClientRssi", row.ClientRssi);
        visit("ClientMac", row.ClientMac);
        visit("ClientLastSeen", row.ClientLastSeen);
        visit("ClientApIp", row.ClientApIp);
        visit("ClientName", row.ClientName);
        visit("ClientLocation", row.ClientLocation);
    }
};

// One row of the flow log or the export queue, as text.
struct TFlowTextRow {
    QByteArray SrcIp;
    QByteArray DstIp;
    QByteArray SrcPort;
    QByteArray DstPort;
    QByteArray Bytes = "0";

    bool operator==(const TFlowTextRow&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("SrcIp", row.SrcIp);
        visit("DstIp", row.DstIp);
        visit("SrcPort", row.SrcPort);
        visit("DstPort", row.DstPort);
        visit("Bytes", row.Bytes);
    }
};

struct TNetworkLists {
    QList<QByteArray> IgnoredSubnets = {};
    QList<QByteArray> IgnoredAddresses = {};
    QList<QByteArray> LocalSubnets = {};
    QList<QByteArray> LocalAddresses = {};

    bool operator==(const TNetworkLists&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("IgnoredSubnets", row.IgnoredSubnets);
        visit("IgnoredAddresses", row.IgnoredAddresses);
        visit("LocalSubnets", row.LocalSubnets);
        visit("LocalAddresses", row.LocalAddresses);
    }
};

struct TSettings {
    QByteArray MacNameUrl;
    QByteArray MacNameHttpUser;
    QByteArray MacNameHttpPassword;
    QByteArray MacNameFile;
    bool MacNameEnabled = false;
    bool MacNameViaHttp = true;
    bool MacNameViaFile = false;
    QByteArray DbHost;
    QByteArray DbUser = "user";
    QByteArray DbPassword = "kmv";
    QByteArray DbName = "tarvik";
    QByteArray DbPort = "3306";
    qint32 ExportIntervalSec = 30;
    bool ExportEnabled = false;
    QByteArray FlowPort = "2055";
    QByteArray StationPort = "2056";
    bool ExportDetailed = true;

    bool operator==(const TSettings&) const = default;

    // Calls visit(name, field) for every field, in declaration order.
    template <typename Row, typename Visit> static void Fields(Row& row, Visit&& visit)
    {
        visit("MacNameUrl", row.MacNameUrl);
        visit("MacNameHttpUser", row.MacNameHttpUser);
        visit("MacNameHttpPassword", row.MacNameHttpPassword);
        visit("MacNameFile", row.MacNameFile);
        visit("MacNameEnabled", row.MacNameEnabled);
        visit("MacNameViaHttp", row.MacNameViaHttp);
        visit("MacNameViaFile", row.MacNameViaFile);
        visit("DbHost", row.DbHost);
        visit("DbUser", row.DbUser);
        visit("DbPassword", row.DbPassword);
        visit("DbName", row.DbName);
        visit("DbPort", row.DbPort);
        visit("ExportIntervalSec", row.ExportIntervalSec);
        visit("ExportEnabled", row.ExportEnabled);
        visit("FlowPort", row.FlowPort);
        visit("StationPort", row.StationPort);
        visit("ExportDetailed", row.ExportDetailed);
    }
};

// Rows hold nothing but Qt's texts, which may be moved in memory as bytes: removing a row
// from the middle of a table moves the rows after it with one memmove.
Q_DECLARE_TYPEINFO(TRouterRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(THostRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TClientRow, Q_RELOCATABLE_TYPE);

// A copy that shares no text with the original. Qt's texts share their bytes between
// copies; a copy that another thread keeps must not, so that each thread owns what it holds.
inline QByteArray Owned(const QByteArray& text)
{
    return QByteArray(text.constData(), text.size());
}

inline QList<QByteArray> Owned(const QList<QByteArray>& list)
{
    QList<QByteArray> copy;
    copy.reserve(list.size());
    for (const QByteArray& entry : list)
        copy.append(Owned(entry));
    return copy;
}

inline bool Owned(bool value)
{
    return value;
}

inline qint32 Owned(qint32 value)
{
    return value;
}

template <typename Row>
requires requires(Row& row)
{
    Row::Fields(row, [](const char*, auto&) {});
}
Row Owned(const Row& row)
{
    Row copy = row;
    Row::Fields(copy, [](const char*, auto& field) { field = Owned(field); });
    return copy;
}

template <typename Row> QList<Row> Owned(const QList<Row>& rows)
{
    QList<Row> copy;
    copy.reserve(rows.size());
    for (const Row& row : rows)
        copy.append(Owned(row));
    return copy;
}
