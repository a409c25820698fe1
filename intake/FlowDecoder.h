// NetFlow v5 decoding: datagram bytes to header values and FlowRecords. Knows no table.
#pragma once

#include "core/FlowRecord.h"
#include "intake/DecodedDatagram.h"

#include <QByteArrayView>

struct FlowHeader {
    quint16 Count = 0;    // records the header announces
    quint32 Sequence = 0; // flow_sequence
};

// A NetFlow v5 datagram longer than this is not read (30 records take 1,464 bytes). v9 and
// IPFIX datagrams are read up to the UDP maximum: exporters on links of jumbo frames send
// them so.
constexpr int kMaxV5Datagram = 2048;
constexpr int kFlowHeaderBytes = 24;
constexpr int kFlowRecordBytes = 48;
// The fields read from a record lie in its first 36 bytes.
constexpr int kFlowRecordUsedBytes = 36;

// Reads count and flow_sequence. Returns false when the datagram is shorter than the
// 22 header bytes that are read (the version field is not examined).
bool DecodeFlowHeader(QByteArrayView datagram, FlowHeader& header);

// Reads record index. Returns false, leaving record unchanged, when the first 36 bytes
// of that record are not all inside the datagram.
bool DecodeFlowRecord(QByteArrayView datagram, int index, FlowRecord& record);

// Decodes a whole v5 datagram: its header and the records it announces. Returns false when
// the header or a record is cut short; what was decoded before that is in datagram.
bool DecodeFlowDatagram(QByteArrayView bytes, TDecodedDatagram& datagram);
