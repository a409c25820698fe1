// The rows of the collector's tables and its network lists, as plain values. Counters and
// sequences are integers, addresses TAddress, times of day day fractions (core/Clock.h) or
// QTime; texts from outside (MACs, names, interfaces, locations, signal strengths) are 8-bit
// and kept byte for byte. Text is made from the numbers only where it leaves the collector:
// the configuration file, the database, the screen.
#pragma once

#include "core/Address.h"

#include <QByteArray>
#include <QList>
#include <QTime>
#include <limits>

struct TRouterRow {
    TAddress RouterIp;
    qint64 RouterSequence = 0;        // the flow sequence of its last datagram
    QTime RouterLastFlowTime;         // when its flow sequence last changed
    qint64 RouterDownBytes = 0;       // what its flows brought to local hosts
    qint64 RouterUpBytes = 0;         // what local hosts sent
    qint64 RouterCountedSequence = 0; // the sequence expected from the flows counted so far
    qint64 RouterLostFlows = 0;
    QList<quint32> RouterSubAgents; // sFlow: the sub-agents heard, in order (16 at most)
    qint64 RouterSampleDrops = 0;   // sFlow: packets its sources could not sample

    bool operator==(const TRouterRow&) const = default;
};

// An IPv6 address that station reports tie to a host, and when it was last reported.
struct THostIpv6 {
    TAddress Address;
    qint64 LastReported = 0; // seconds since the epoch

    bool operator==(const THostIpv6&) const = default;
};

// A host is one device: found by its IPv4 address (HostIp), it also holds the IPv6 addresses
// reported with its MAC. A device reported only with IPv6 addresses has the first of them as
// its HostIp.
struct THostRow {
    double HostLastTraffic = 0; // day fraction of its last counted flow
    TAddress HostIp;
    QByteArray HostMac;
    QByteArray HostName = "-";
    qint64 HostDownBytes = 0; // totals
    qint64 HostUpBytes = 0;
    qint64 HostCurrentDownBytes = 0; // since the last compressed export
    qint64 HostCurrentUpBytes = 0;
    qint64 HostUsageDownBytes = 0; // since the usage history last took them (TakeUsage)
    qint64 HostUsageUpBytes = 0;
    QByteArray HostPortTraffic;
    double HostLastSeen = 0; // day fraction of the last station report that named it
    QByteArray HostDevice;
    QList<THostIpv6> HostIpv6; // oldest report first; for an IPv6-only device, HostIp too
    qint32 TalkSlot = -1;      // its lists of what it talks to (core/TalkLists.h), or none

    bool operator==(const THostRow&) const = default;
};

// The device a host's traffic is kept under in the usage history: its MAC as reported, or
// without one its address.
QByteArray UsageDevice(const THostRow& host);

// A locally administered MAC (the second-lowest bit of its first byte set): the random
// addresses phones and laptops take. False for what is no MAC.
bool IsPrivateMac(QByteArrayView mac);

// A MAC that a station report brought into the tables (a new host or wireless client row),
// with the address it came with (none for a client).
struct TReportedMac {
    QByteArray Mac;
    TAddress Address;
    bool operator==(const TReportedMac&) const = default;
};

// What a device counted since the usage history last took it.
struct TUsageRow {
    QByteArray Device; // UsageDevice()
    QByteArray Name;   // the host's name, "-" for none
    qint64 Up = 0;
    qint64 Down = 0;

    bool operator==(const TUsageRow&) const = default;
};

struct TClientRow {
    QByteArray ClientRssi; // the signal strength as reported ("-67")
    QByteArray ClientMac;
    double ClientLastSeen = 0; // day fraction of its last report
    TAddress ClientApIp;       // the router that reported it
    QByteArray ClientName;
    QByteArray ClientLocation;

    bool operator==(const TClientRow&) const = default;
};

// The lists that say which addresses form the local network and which are not counted,
// as the user wrote them (core/LocalNetwork.h reads them).
struct TNetworkLists {
    QList<QByteArray> IgnoredSubnets = {};
    QList<QByteArray> IgnoredAddresses = {};
    QList<QByteArray> LocalSubnets = {};
    QList<QByteArray> LocalAddresses = {};

    bool operator==(const TNetworkLists&) const = default;
};

// a + b for counters: standing still at the largest (or smallest) value instead of wrapping.
inline qint64 SaturatingSum(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

// Rows hold numbers and Qt's texts, which may be moved in memory as bytes: removing a row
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

QList<QByteArray> Owned(const QList<QByteArray>& list);
THostRow Owned(const THostRow& row);
TClientRow Owned(const TClientRow& row);
TNetworkLists Owned(const TNetworkLists& lists);

inline TRouterRow Owned(const TRouterRow& row)
{
    return row; // numbers and an address only
}

template <typename Row> QList<Row> Owned(const QList<Row>& rows)
{
    QList<Row> copy;
    copy.reserve(rows.size());
    for (const Row& row : rows)
        copy.append(Owned(row));
    return copy;
}
