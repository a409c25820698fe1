// Per-record accounting: flow log, export queue, router and host byte counters.
#pragma once

#include "core/Tables.h"
#include "intake/AddressFacts.h"

// The accounting of one datagram's records from the router in routerRow, at the time of
// day now.
class TDatagramAccount {
public:
    TDatagramAccount(TTables& tables, TAddressFacts& facts, int routerRow, QTime now);

    // Accounts one record: the flow log, the export queue while the detailed export runs,
    // the upload or download of its local side's router and host.
    void Record(const FlowRecord& record);

private:
    void CreditLocalSide(const TAddress& address, qint64 bytes, bool upload);

    TTables& m_tables;
    TAddressFacts& m_facts;
    TRouterRow& m_router;
    double m_now;
    bool m_queueing;
};
