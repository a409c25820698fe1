// One decoded NetFlow v5 record, as flow intake hands it to accounting.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

struct FlowRecord {
    quint32 SrcAddr = 0; // IPv4 address, first byte in the top bits
    quint32 DstAddr = 0;
    quint16 SrcPort = 0;
    quint16 DstPort = 0;
    qint64 Bytes = 0; // 0 to 4294967295

    bool operator==(const FlowRecord&) const = default;
};

// Longest dotted address "255.255.255.255".
constexpr int kDottedMax = 15;

// Writes addr as a dotted address ("192.168.1.7") into out, which holds at least
// kDottedMax bytes; returns the length. No allocation.
int FormatDotted(quint32 addr, char* out);
QByteArray DottedText(quint32 addr);
// The address a dotted text writes ("192.168.1.7"), or nothing.
std::optional<quint32> ParseDotted(QByteArrayView text);
