// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#pragma once

#include "core/Data.h"

#include <QStringList>
#include <optional>

// What the status box shows of the last datagram whose records were counted.
struct FlowStatus {
    qint64 Sequence = 0;
    int Count = 0;
};

// Handles one datagram from the router at fromIp (dotted text). Returns its status when its
// records were counted, and nothing when the status box keeps what it shows (a repeated
// datagram, a datagram cut short, a counter that does not parse). Takes the data module's
// lock.
std::optional<FlowStatus> HandleFlowDatagram(TDaten& daten, QByteArrayView datagram,
                                             QByteArrayView fromIp);

// The two status lines: "IP:192.168.1.1" and "FS:5000 Count :30".
QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status);
