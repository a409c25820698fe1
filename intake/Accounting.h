// Per-record accounting: flow log, export queue, router and host byte counters.
#pragma once

#include "core/Tables.h"
#include "intake/AddressFacts.h"

#include <optional>

// The accounting of one datagram's records. The router's two counters are read when first
// needed and summed here; WriteRouterSums() stores them once, when the datagram is done or
// abandoned. The day-fraction text of the moment is made once.
class TDatagramAccount {
public:
    // now: the time of day the datagram is accounted at.
    TDatagramAccount(TTables& tables, TAddressFacts& facts, int routerRow, QTime now);

    TTables& Tables() { return m_tables; }
    TAddressFacts::Facts FactsOf(quint32 address) { return m_facts.Lookup(m_tables, address); }
    // Adds to the router's upload or download; false when its counter does not parse or
    // the sum would not fit.
    bool AddToRouter(bool upload, qint64 bytes);
    const QByteArray& MomentText();
    void WriteRouterSums();

private:
    TTables& m_tables;
    TAddressFacts& m_facts;
    int m_routerRow;
    std::optional<qint64> m_up;
    std::optional<qint64> m_down;
    QTime m_now;
    QByteArray m_moment;
};

// Accounts one record of the datagram. Returns false when a counter text does not parse;
// the entries written before stay, and the caller abandons the rest of the datagram.
bool AccountFlowRecord(const FlowRecord& record, TDatagramAccount& account);
