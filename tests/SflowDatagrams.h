// sFlow version 5 datagrams made by hand for the tests: the datagram, its flow samples and
// their records, and the sampled packets (Ethernet frames with VLAN tags, IPv4, IPv6).
#pragma once

#include "FlowDatagrams.h"
#include "core/Address.h"

#include <QByteArray>
#include <QList>

namespace Sflow {
// An opaque of XDR: its length, its bytes, padded to 4.
inline QByteArray Opaque(const QByteArray& bytes)
{
    QByteArray out;
    Put32(out, quint32(bytes.size()));
    out += bytes;
    out += QByteArray((4 - bytes.size() % 4) % 4, '\0');
    return out;
}

// A record or sample: its format and its data.
inline QByteArray Element(quint32 format, const QByteArray& data)
{
    QByteArray out;
    Put32(out, format);
    return out + Opaque(data);
}

inline QByteArray AddressBytes(const TAddress& a)
{
    QByteArray out;
    if (a.IsV4()) {
        Put32(out, a.V4Value());
        return out;
    }
    for (quint64 half : {a.High(), a.Low()}) {
        Put32(out, quint32(half >> 32));
        Put32(out, quint32(half));
    }
    return out;
}

// An IPv4 packet's header and the first 4 bytes of its TCP or UDP header: total length.
inline QByteArray Ipv4Packet(const TAddress& src, const TAddress& dst, quint16 srcPort,
                             quint16 dstPort, quint16 length, quint8 protocol = 6)
{
    QByteArray out;
    out += char(0x45);
    out += char(0);
    Put16(out, length);
    out += QByteArray(4, '\0'); // id, flags and fragment offset
    out += char(64);
    out += char(protocol);
    out += QByteArray(2, '\0');
    out += AddressBytes(src) + AddressBytes(dst);
    Put16(out, srcPort);
    Put16(out, dstPort);
    return out;
}

// An IPv6 packet's header and the first 4 bytes of its TCP or UDP header: payload length.
inline QByteArray Ipv6Packet(const TAddress& src, const TAddress& dst, quint16 srcPort,
                             quint16 dstPort, quint16 payload, quint8 next = 17)
{
    QByteArray out;
    Put32(out, 0x60000000u);
    Put16(out, payload);
    out += char(next);
    out += char(64);
    out += AddressBytes(src) + AddressBytes(dst);
    Put16(out, srcPort);
    Put16(out, dstPort);
    return out;
}

// An Ethernet frame: destination, source, then each VLAN tag's type, then the packet.
inline QByteArray Frame(const QByteArray& packet, bool v6, QList<quint16> tagTypes = {})
{
    QByteArray out = QByteArray::fromHex("00aabbccdd01") + QByteArray::fromHex("00aabbccdd02");
    for (quint16 type : tagTypes) {
        Put16(out, type);
        Put16(out, 100); // the VLAN
    }
    Put16(out, v6 ? 0x86dd : 0x0800);
    return out + packet;
}

// A raw packet header record of the frame (protocol 1: Ethernet; 11: IPv4; 12: IPv6).
inline QByteArray HeaderRecord(const QByteArray& frame, quint32 protocol = 1)
{
    QByteArray data;
    Put32(data, protocol);
    Put32(data, quint32(frame.size()) + 4); // the frame's length on the wire
    Put32(data, 4);                         // stripped: the FCS
    return Element(1, data + Opaque(frame));
}

// An IPv4 (format 3) or IPv6 (format 4) data record.
inline QByteArray DataRecord(const TAddress& src, const TAddress& dst, quint16 srcPort,
                             quint16 dstPort, quint32 length)
{
    QByteArray data;
    Put32(data, length);
    Put32(data, 6);
    data += AddressBytes(src) + AddressBytes(dst);
    Put32(data, srcPort);
    Put32(data, dstPort);
    Put32(data, 0);
    Put32(data, 0);
    return Element(src.IsV4() ? 3 : 4, data);
}

// A flow sample (format 1) or expanded flow sample (3) with its records.
// Its source is an interface (type 0) of the given index.
inline QByteArray FlowSample(quint32 rate, const QList<QByteArray>& records, bool expanded = false,
                             quint32 sequence = 1, quint32 source = 3, quint32 drops = 0)
{
    QByteArray data;
    Put32(data, sequence);
    if (expanded)
        Put32(data, 0);
    Put32(data, source);
    Put32(data, rate);
    Put32(data, rate * sequence); // sample pool
    Put32(data, drops);
    for (int i = 0; i < (expanded ? 4 : 2); ++i)
        Put32(data, 0);
    Put32(data, quint32(records.size()));
    for (const QByteArray& record : records)
        data += record;
    return Element(expanded ? 3 : 1, data);
}

// A counter sample (format 2) of one generic interface record: skipped by intake.
inline QByteArray CounterSample()
{
    QByteArray data;
    Put32(data, 1);
    Put32(data, 3);
    Put32(data, 1);
    return Element(2, data + Element(1, QByteArray(88, '\x11')));
}

inline QByteArray Datagram(quint32 sequence, const QList<QByteArray>& samples,
                           const TAddress& agent = TAddress::V4(0xC0000201u), quint32 subAgent = 0)
{
    QByteArray out;
    Put32(out, 5);
    Put32(out, agent.IsV4() ? 1 : 2);
    out += AddressBytes(agent);
    Put32(out, subAgent);
    Put32(out, sequence);
    Put32(out, 123456); // uptime
    Put32(out, quint32(samples.size()));
    for (const QByteArray& sample : samples)
        out += sample;
    return out;
}
} // namespace Sflow
