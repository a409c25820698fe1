// Writes small capture files (pcap, Ethernet) of IPv4 and IPv6 UDP and TCP packets for tests
// that feed a real flow exporter.
#pragma once

#include "core/Address.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

class PcapWriter {
public:
    explicit PcapWriter(const QString& path)
        : m_file(path)
    {
        // Writes the pcap global header once, before any record: magic 0xa1b2c3d4 little-endian
        // (so readers take the file as little-endian with microsecond stamps), version 2.4, zone
        // and accuracy 0, snapshot length 65535, link type 1.
        m_file.open(QIODevice::WriteOnly);
        QByteArray header;
        PutLe32(header, 0xa1b2c3d4);
        PutLe16(header, 2);
        PutLe16(header, 4);
        PutLe32(header, 0);
        PutLe32(header, 0);
        PutLe32(header, 65535);
        PutLe32(header, 1); // Ethernet
        m_file.write(header);
    }

    // The MACs of the frames written from now on, as "02:00:00:00:00:01".
    void SetMacs(const QByteArray& src, const QByteArray& dst)
    {
        // Colons are dropped so WriteFrame can decode the text as hex; "02:00:00:00:00:01" becomes
        // "020000000001", destination first.
        m_macs = QByteArray(dst).replace(':', "") + QByteArray(src).replace(':', "");
    }

    // One packet with payloadBytes of payload; returns its IP length (what NetFlow counts).
    int Packet(quint32 src, quint32 dst, quint16 sport, quint16 dport, int protocol,
               int payloadBytes, quint32 second)
    {
        // Only protocol 6 gets a 20-byte TCP header; any other protocol gets an 8-byte UDP-style
        // one. For UDP with 100 payload bytes, ipLength is 20 + 8 + 100 = 128.
        const int transport = protocol == 6 ? 20 : 8;
        const int ipLength = 20 + transport + payloadBytes;
        QByteArray ip;
        // 0x4500 is version 4 with a 5-word header and type of service 0, so Checksum's fixed 20
        // bytes cover the whole header.
        PutBe16(ip, 0x4500);
        PutBe16(ip, quint16(ipLength));
        // Each IPv4 packet takes the next identification, starting at 1 and wrapping past 65535.
        PutBe16(ip, m_id++);
        PutBe16(ip, 0);
        ip.append(char(64)).append(char(protocol));
        // The checksum is written as zero first, so it counts as zero in the sum, and is then
        // filled in at bytes 10 and 11.
        PutBe16(ip, 0);
        PutBe32(ip, src);
        PutBe32(ip, dst);
        PutBe16Into(ip, 10, Checksum(ip));
        WriteFrame("0800", ip + Transport(sport, dport, protocol, payloadBytes), second);
        return ipLength;
    }

    // The same for an IPv6 packet (no extension headers) or, for two IPv4 addresses, an
    // IPv4 one; returns the IP length with the 40-byte IPv6 header.
    int Packet(const TAddress& src, const TAddress& dst, quint16 sport, quint16 dport, int protocol,
               int payloadBytes, quint32 second)
    {
        // Only when both ends are IPv4 is the packet IPv4; any other pair goes the IPv6 way.
        if (src.IsV4() && dst.IsV4())
            return Packet(src.V4Value(), dst.V4Value(), sport, dport, protocol, payloadBytes,
                          second);
        const QByteArray transport = Transport(sport, dport, protocol, payloadBytes);
        QByteArray ip;
        PutBe32(ip, 0x60000000);
        // The payload length counts the transport header and payload, not the 40-byte header: UDP
        // with 100 payload bytes gives 108, and the method returns 148.
        PutBe16(ip, quint16(transport.size()));
        ip.append(char(protocol)).append(char(64));
        // Each address goes out as four big-endian 32-bit words, High's upper half first.
        for (const TAddress& address : {src, dst}) {
            PutBe32(ip, quint32(address.High() >> 32));
            PutBe32(ip, quint32(address.High()));
            PutBe32(ip, quint32(address.Low() >> 32));
            PutBe32(ip, quint32(address.Low()));
        }
        WriteFrame("86dd", ip + transport, second);
        return int(ip.size() + transport.size());
    }

private:
    // No transport checksum is computed; both TCP and UDP leave it zero. TCP carries sequence 1,
    // acknowledgement 0, window 65535; UDP's length field is 8 plus the payload, and the payload
    // is filled with 'x'.
    static QByteArray Transport(quint16 sport, quint16 dport, int protocol, int payloadBytes)
    {
        QByteArray header;
        PutBe16(header, sport);
        PutBe16(header, dport);
        if (protocol == 6) {
            PutBe32(header, 1);
            PutBe32(header, 0);
            PutBe16(header, 0x5018); // header length 5 words, PSH ACK
            PutBe16(header, 65535);
            PutBe32(header, 0);
        } else {
            PutBe16(header, quint16(8 + payloadBytes));
            PutBe16(header, 0);
        }
        return header + QByteArray(payloadBytes, 'x');
    }
    void WriteFrame(const char* etherType, const QByteArray& ip, quint32 second)
    {
        const QByteArray frame = QByteArray::fromHex(m_macs + etherType) + ip;
        QByteArray record;
        // The record's stamp is a fixed base plus second, with 0 microseconds; captured and
        // original lengths are equal, so no frame is truncated.
        PutLe32(record, 1700000000 + second);
        PutLe32(record, 0);
        PutLe32(record, quint32(frame.size()));
        PutLe32(record, quint32(frame.size()));
        m_file.write(record + frame);
    }
    static void PutLe16(QByteArray& out, quint16 v) { out.append(char(v)).append(char(v >> 8)); }
    static void PutLe32(QByteArray& out, quint32 v)
    {
        PutLe16(out, quint16(v));
        PutLe16(out, quint16(v >> 16));
    }
    static void PutBe16(QByteArray& out, quint16 v) { out.append(char(v >> 8)).append(char(v)); }
    static void PutBe32(QByteArray& out, quint32 v)
    {
        PutBe16(out, quint16(v >> 16));
        PutBe16(out, quint16(v));
    }
    // Overwrites two bytes already there; at + 1 must lie inside out.
    static void PutBe16Into(QByteArray& out, int at, quint16 v)
    {
        out[at] = char(v >> 8);
        out[at + 1] = char(v);
    }
    // Sums the first 20 bytes as big-endian 16-bit words, folds carries back in (0x12345 becomes
    // 0x2346) and returns the one's complement.
    static quint16 Checksum(const QByteArray& header)
    {
        quint32 sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum += quint32(uchar(header[i])) << 8 | uchar(header[i + 1]);
        while (sum >> 16)
            sum = (sum & 0xffff) + (sum >> 16);
        return quint16(~sum);
    }

    QFile m_file;
    quint16 m_id = 1;
    QByteArray m_macs = "00112233445566778899aabb"; // destination, then source
};
