// What the flow status box shows of the last datagram whose records were counted.
#pragma once

#include <QtGlobal>

struct FlowStatus {
    qint64 Sequence = 0;
    int Count = 0;
};
