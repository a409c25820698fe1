// NetFlow v5 decoding: datagram bytes to header values and FlowRecords.
#include "intake/FlowDecoder.h"

namespace {
quint16 Read16(const uchar* p)
{
    return quint16(p[0] << 8 | p[1]);
}

quint32 Read32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

const uchar* Bytes(QByteArrayView datagram)
{
    return reinterpret_cast<const uchar*>(datagram.data());
}
} // namespace

bool DecodeFlowHeader(QByteArrayView datagram, FlowHeader& header)
{
    if (datagram.size() < 22)
        return false;
    const uchar* p = Bytes(datagram);
    header.Count = Read16(p + 2);
    header.Sequence = Read32(p + 16);
    return true;
}

bool DecodeFlowRecord(QByteArrayView datagram, int index, FlowRecord& record)
{
    const qsizetype offset = kFlowHeaderBytes + qsizetype(kFlowRecordBytes) * index;
    if (index < 0 || datagram.size() < offset + kFlowRecordUsedBytes)
        return false;
    const uchar* p = Bytes(datagram) + offset;
    record.SrcAddr = TAddress::V4(Read32(p));
    record.DstAddr = TAddress::V4(Read32(p + 4));
    record.Bytes = Read32(p + 20);
    record.SrcPort = Read16(p + 32);
    record.DstPort = Read16(p + 34);
    return true;
}

bool DecodeFlowDatagram(QByteArrayView bytes, TDecodedDatagram& datagram)
{
    datagram.Reset();
    datagram.Version = 5;
    FlowHeader header;
    if (!DecodeFlowHeader(bytes, header))
        return false;
    datagram.HeaderRead = true;
    datagram.Sequence = header.Sequence;
    datagram.SequenceAdvance = header.Count;
    FlowRecord record;
    for (int i = 0; i < header.Count; ++i) {
        if (!DecodeFlowRecord(bytes, i, record))
            return false;
        datagram.Records.push_back(record);
    }
    return true;
}
