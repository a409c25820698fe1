// NetFlow v5 decoding: datagram bytes to header values and FlowRecords.
#include "intake/FlowDecoder.h"

#include <QtEndian>
#include <algorithm>

namespace {
quint16 Read16(const uchar* p)
{
    return qFromBigEndian<quint16>(p);
}

quint32 Read32(const uchar* p)
{
    return qFromBigEndian<quint32>(p);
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

namespace {
// The record at p, whose 36 bytes that are read lie inside the datagram.
FlowRecord RecordAt(const uchar* p)
{
    return FlowRecord{TAddress::V4(Read32(p)), TAddress::V4(Read32(p + 4)), Read16(p + 32),
                      Read16(p + 34), Read32(p + 20)};
}
} // namespace

bool DecodeFlowRecord(QByteArrayView datagram, int index, FlowRecord& record)
{
    const qsizetype offset = kFlowHeaderBytes + qsizetype(kFlowRecordBytes) * index;
    if (index < 0 || datagram.size() < offset + kFlowRecordUsedBytes)
        return false;
    record = RecordAt(Bytes(datagram) + offset);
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
    // The records wholly inside the datagram; a datagram cut short ends with the last of them.
    const qsizetype room = bytes.size() - kFlowHeaderBytes - kFlowRecordUsedBytes;
    const int whole =
        room < 0 ? 0 : int(std::min<qsizetype>(header.Count, room / kFlowRecordBytes + 1));
    datagram.Records.reserve(size_t(whole));
    const uchar* p = Bytes(bytes) + kFlowHeaderBytes;
    for (int i = 0; i < whole; ++i, p += kFlowRecordBytes)
        datagram.Records.push_back(RecordAt(p));
    return whole == header.Count;
}
