// One decoded flow record, as flow intake hands it to accounting, the flow log and the
// export queue keep it.
#pragma once

#include "core/Address.h"

struct FlowRecord {
    TAddress SrcAddr;
    TAddress DstAddr;
    quint16 SrcPort = 0;
    quint16 DstPort = 0;
    qint64 Bytes = 0;

    bool operator==(const FlowRecord&) const = default;
};
