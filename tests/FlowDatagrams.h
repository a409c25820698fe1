// Builds NetFlow v5 datagrams for tests (IPv4 addresses only) and IPFIX datagrams of IPv6
// flows, and reads the fixtures of tests/data.
#pragma once

#include "core/FlowRecord.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <utility>

inline void Put16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v));
}

inline void Put32(QByteArray& out, quint32 v)
{
    Put16(out, quint16(v >> 16));
    Put16(out, quint16(v));
}

// A datagram announcing count records, holding the given ones.
inline QByteArray FlowDatagram(quint32 sequence, quint16 count, const QList<FlowRecord>& records)
{
    QByteArray out;
    Put16(out, 5);
    Put16(out, count);
    Put32(out, 1000); // sys_uptime
    Put32(out, 1700000000);
    Put32(out, 0);
    Put32(out, sequence);
    out.append(QByteArray(4, '\0'));
    for (const FlowRecord& r : records) {
        Put32(out, r.SrcAddr.V4Value());
        Put32(out, r.DstAddr.V4Value());
        out.append(QByteArray(8, '\0'));
        Put32(out, 1); // dPkts
        Put32(out, quint32(r.Bytes));
        out.append(QByteArray(8, '\0'));
        Put16(out, r.SrcPort);
        Put16(out, r.DstPort);
        out.append(QByteArray(12, '\0'));
    }
    return out;
}

// count records of bytes each, from src to dst.
inline QByteArray FlowDatagram(quint32 sequence, quint16 count, const TAddress& src,
                               const TAddress& dst, qint64 bytes)
{
    return FlowDatagram(sequence, count,
                        QList<FlowRecord>(count, FlowRecord{src, dst, 1, 2, bytes}));
}

// An IPFIX datagram with its template: one flow of bytes from src to dst (IPv6 addresses),
// with their ports.
inline QByteArray Ipv6FlowDatagram(quint32 sequence, const TAddress& src, const TAddress& dst,
                                   quint32 bytes, quint16 srcPort = 0, quint16 dstPort = 0)
{
    const auto address = [](QByteArray& out, const TAddress& a) {
        Put32(out, quint32(a.High() >> 32));
        Put32(out, quint32(a.High()));
        Put32(out, quint32(a.Low() >> 32));
        Put32(out, quint32(a.Low()));
    };
    QByteArray sets;
    Put16(sets, 2); // the template set: 256 = source, destination, octets, ports
    Put16(sets, 4 + 4 + 5 * 4);
    Put16(sets, 256);
    Put16(sets, 5);
    for (const auto& [type, length] : {std::pair{27, 16}, {28, 16}, {1, 4}, {7, 2}, {11, 2}}) {
        Put16(sets, quint16(type));
        Put16(sets, quint16(length));
    }
    Put16(sets, 256);
    Put16(sets, 4 + 40);
    address(sets, src);
    address(sets, dst);
    Put32(sets, bytes);
    Put16(sets, srcPort);
    Put16(sets, dstPort);
    QByteArray out;
    Put16(out, 10);
    Put16(out, quint16(16 + sets.size()));
    Put32(out, 1700000000);
    Put32(out, sequence);
    Put32(out, 0);
    return out + sets;
}

inline QByteArray Fixture(const char* name)
{
    QFile file(QStringLiteral(TARVIK_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr TAddress Ip(int a, int b, int c, int d)
{
    return TAddress::V4(quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | quint32(d));
}
