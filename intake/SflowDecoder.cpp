// sFlow version 5 datagrams.
#include "intake/SflowDecoder.h"

namespace {
// A reader of XDR (big-endian, 4-byte aligned) that never reads past its end: a read that
// would fails, and so does every read after it.
class TXdr {
public:
    explicit TXdr(QByteArrayView bytes)
        : m_at(reinterpret_cast<const uchar*>(bytes.data()))
        , m_left(bytes.size())
    {
    }
    bool Ok() const { return m_ok; }
    qsizetype Left() const { return m_left; }

    quint32 U32()
    {
        if (!Has(4))
            return 0;
        const quint32 value = quint32(m_at[0]) << 24 | quint32(m_at[1]) << 16 |
                              quint32(m_at[2]) << 8 | quint32(m_at[3]);
        Skip(4);
        return value;
    }
    // The next length bytes as a reader of their own; the padding to 4 is skipped.
    TXdr Part(quint32 length)
    {
        const qsizetype padded = (qsizetype(length) + 3) & ~qsizetype(3);
        if (length > quint32(m_left) || !Has(padded))
            return Failed();
        TXdr part(QByteArrayView(m_at, qsizetype(length)));
        Skip(padded);
        return part;
    }
    const uchar* Bytes(qsizetype length)
    {
        if (!Has(length))
            return nullptr;
        const uchar* bytes = m_at;
        Skip(length);
        return bytes;
    }

private:
    bool Has(qsizetype length)
    {
        if (m_ok && length <= m_left)
            return true;
        m_ok = false;
        return false;
    }
    void Skip(qsizetype length)
    {
        m_at += length;
        m_left -= length;
    }
    TXdr Failed()
    {
        m_ok = false;
        TXdr none(QByteArrayView{});
        none.m_ok = false;
        return none;
    }

    const uchar* m_at;
    qsizetype m_left;
    bool m_ok = true;
};

quint16 Be16(const uchar* at)
{
    return quint16(at[0] << 8 | at[1]);
}

TAddress V4At(const uchar* at)
{
    return TAddress::V4(quint32(at[0]) << 24 | quint32(at[1]) << 16 | quint32(at[2]) << 8 | at[3]);
}

// A sampled packet as far as flows need it: its flow, whose Bytes are its IP length, and
// the MACs of its Ethernet frame (0 for none).
struct TPacket {
    FlowRecord Flow;
    quint64 SrcMac = 0;
    quint64 DstMac = 0;
};

quint64 MacAt(const uchar* at)
{
    quint64 mac = 0;
    for (int i = 0; i < 6; ++i)
        mac = mac << 8 | at[i];
    return mac;
}

bool CarriesPorts(int protocol)
{
    return protocol == 6 || protocol == 17; // TCP, UDP
}

// An IPv4 header at offset of the sampled bytes, into flow; false when there is none.
bool Ipv4At(const uchar* h, qsizetype size, qsizetype offset, FlowRecord& flow)
{
    if (size - offset < 20 || h[offset] >> 4 != 4)
        return false;
    const qsizetype headerLength = (h[offset] & 0x0f) * 4;
    if (headerLength < 20)
        return false;
    flow = {V4At(h + offset + 12), V4At(h + offset + 16), 0, 0, Be16(h + offset + 2)};
    const bool firstFragment = (Be16(h + offset + 6) & 0x1fff) == 0;
    const qsizetype ports = offset + headerLength;
    if (CarriesPorts(h[offset + 9]) && firstFragment && size - ports >= 4) {
        flow.SrcPort = Be16(h + ports);
        flow.DstPort = Be16(h + ports + 2);
    }
    return true;
}

bool Ipv6At(const uchar* h, qsizetype size, qsizetype offset, FlowRecord& flow)
{
    if (size - offset < 40 || h[offset] >> 4 != 6)
        return false;
    flow = {TAddress::V6(h + offset + 8), TAddress::V6(h + offset + 24), 0, 0,
            40 + qint64(Be16(h + offset + 4))};
    const qsizetype ports = offset + 40;
    if (CarriesPorts(h[offset + 6]) && size - ports >= 4) {
        flow.SrcPort = Be16(h + ports);
        flow.DstPort = Be16(h + ports + 2);
    }
    return true;
}

// A raw packet header record: header protocol 1 (Ethernet), 11 (IPv4) or 12 (IPv6), into
// packet; false when it gives no flow.
bool SampledHeader(TXdr record, TPacket& packet)
{
    const quint32 protocol = record.U32();
    record.U32(); // frame length
    record.U32(); // bytes stripped
    TXdr header = record.Part(record.U32());
    const qsizetype size = header.Left();
    const uchar* h = header.Bytes(size);
    if (!record.Ok() || !h)
        return false;
    if (protocol == 11)
        return Ipv4At(h, size, 0, packet.Flow);
    if (protocol == 12)
        return Ipv6At(h, size, 0, packet.Flow);
    if (protocol != 1 || size < 14)
        return false;
    qsizetype offset = 12;
    quint16 type = Be16(h + offset);
    // 802.1Q, QinQ (802.1ad) and the older QinQ tag: each 4 bytes before the next type.
    for (int tags = 0; (type == 0x8100 || type == 0x88a8 || type == 0x9100) && tags < 4; ++tags) {
        offset += 4;
        if (size - offset < 2)
            return false;
        type = Be16(h + offset);
    }
    offset += 2;
    const bool read = type == 0x0800   ? Ipv4At(h, size, offset, packet.Flow)
                      : type == 0x86dd ? Ipv6At(h, size, offset, packet.Flow)
                                       : false;
    if (read) {
        packet.DstMac = MacAt(h);
        packet.SrcMac = MacAt(h + 6);
    }
    return read;
}

// An IPv4 (format 3) or IPv6 (format 4) data record, into packet; false when cut short.
bool DataRecord(TXdr record, bool v6, TPacket& packet)
{
    FlowRecord& flow = packet.Flow;
    flow.Bytes = record.U32();
    record.U32(); // protocol
    const uchar* src = record.Bytes(v6 ? 16 : 4);
    const uchar* dst = record.Bytes(v6 ? 16 : 4);
    flow.SrcPort = quint16(record.U32());
    flow.DstPort = quint16(record.U32());
    if (!record.Ok())
        return false;
    flow.SrcAddr = v6 ? TAddress::V6(src) : V4At(src);
    flow.DstAddr = v6 ? TAddress::V6(dst) : V4At(dst);
    return true;
}

// One flow sample, or expanded flow sample: its flow, if its records give one.
bool FlowSample(TXdr sample, bool expanded, TDecodedDatagram& decoded)
{
    TDecodedDatagram::TSample facts;
    facts.Sequence = sample.U32();
    facts.Source = sample.U32(); // expanded: its type, then its index
    if (expanded)
        facts.Source = facts.Source << 24 | (sample.U32() & 0xFFFFFF);
    const quint32 rate = std::max<quint32>(1, sample.U32());
    sample.U32(); // sample pool
    facts.Drops = sample.U32();
    for (int i = 0; i < (expanded ? 4 : 2); ++i)
        sample.U32(); // input and output interfaces
    const quint32 records = sample.U32();
    if (sample.Ok())
        decoded.Samples.push_back(facts);
    // The packet's own header where the sample has one, else its data record.
    TPacket fromHeader, fromData;
    bool haveHeader = false, haveData = false;
    for (quint32 i = 0; i < records && sample.Ok(); ++i) {
        const quint32 format = sample.U32();
        TXdr record = sample.Part(sample.U32());
        if (!sample.Ok())
            break;
        if (format == 1 && !haveHeader)
            haveHeader = SampledHeader(record, fromHeader);
        else if ((format == 3 || format == 4) && !haveData)
            haveData = DataRecord(record, format == 4, fromData);
    }
    if (haveHeader || haveData) {
        const TPacket& packet = haveHeader ? fromHeader : fromData;
        decoded.Records.push_back(packet.Flow);
        decoded.Records.back().Bytes *= qint64(rate);
        decoded.Macs.push_back({packet.SrcMac, packet.DstMac});
    }
    return sample.Ok();
}
} // namespace

bool DecodeSflowDatagram(QByteArrayView datagram, TDecodedDatagram& decoded)
{
    decoded.Reset();
    decoded.Version = kSflowVersion;
    TXdr xdr(datagram);
    if (xdr.U32() != 5)
        return false;
    const quint32 agentType = xdr.U32();
    const uchar* agent = xdr.Bytes(agentType == 2 ? 16 : 4);
    decoded.Domain = xdr.U32(); // the sub-agent
    decoded.Sequence = xdr.U32();
    xdr.U32(); // uptime
    const quint32 samples = xdr.U32();
    if (!xdr.Ok() || (agentType != 1 && agentType != 2))
        return false;
    decoded.Agent = agentType == 2 ? TAddress::V6(agent) : V4At(agent);
    decoded.HeaderRead = true;
    decoded.SequenceAdvance = 1;
    for (quint32 i = 0; i < samples; ++i) {
        const quint32 format = xdr.U32(); // enterprise << 12 | format; only enterprise 0's
        TXdr sample = xdr.Part(xdr.U32());
        if (!xdr.Ok())
            return false;
        if ((format == 1 || format == 3) && !FlowSample(sample, format == 3, decoded))
            return false;
    }
    return true;
}
