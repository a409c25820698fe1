// Per-record accounting: flow log, export queue, router and host byte counters.
#pragma once

#include "core/Tables.h"
#include "intake/AddressFacts.h"

#include <vector>

// The accounting of one datagram's records from the router in routerRow, at the time of
// day now.
class TDatagramAccount {
public:
    TDatagramAccount(TTables& tables, TAddressFacts& facts, int routerRow, QTime now);

    // Accounts the records: each goes to the flow log, to the export queue while the
    // detailed export runs, and to the upload or download of its local side's router and host.
    void Records(const std::vector<FlowRecord>& records);

private:
    void Record(const FlowRecord& record);
    // The side's host also counts the other side (remote, its port) among its talk.
    void CreditLocalSide(const TAddress& address, qint64 bytes, bool upload, const TAddress& remote,
                         quint16 remotePort);
    // The host row's counters and what it talks to.
    void CreditHost(int row, qint64 bytes, bool upload, const TAddress& remote, quint16 remotePort);

    TTables& m_tables;
    TAddressFacts& m_facts;
    TRouterRow& m_router;
    THostRow* m_hosts;
    double m_now;
    bool m_queueing;
};
