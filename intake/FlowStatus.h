// What the flow status box shows of the last datagram whose records were counted.
#pragma once

#include <QByteArrayView>
#include <QStringList>

struct FlowStatus {
    qint64 Sequence = 0;
    int Count = 0;
};

// The two status lines: "IP:192.168.1.1" and "FS:5000 Count :30".
QStringList FlowStatusLines(QByteArrayView fromIp, const FlowStatus& status);
