// Per-record accounting: flow log, export queue, router and host byte counters.
#pragma once

#include "core/Data.h"

#include <optional>

// The accounting of one datagram's records. The router's two counters are read when first
// needed and written back once, when the datagram is done (or abandoned); the day-fraction
// text of the moment is made once. The caller holds the data module's lock throughout.
class TDatagramAccount {
public:
    // now: the time of day the datagram is accounted at.
    TDatagramAccount(TDaten& daten, int routerRow, QTime now);
    ~TDatagramAccount();
    TDatagramAccount(const TDatagramAccount&) = delete;
    TDatagramAccount& operator=(const TDatagramAccount&) = delete;

    TDaten& Daten() { return m_daten; }
    // Adds to the router's upload or download; false when its counter does not parse.
    bool AddToRouter(bool upload, qint64 bytes);
    const QByteArray& MomentText();

private:
    TDaten& m_daten;
    int m_routerRow;
    std::optional<qint64> m_up;
    std::optional<qint64> m_down;
    QTime m_now;
    QByteArray m_moment;
};

// Accounts one record of the datagram. Returns false when a counter text does not parse;
// the entries written before stay, and the caller abandons the rest of the datagram.
bool AccountFlowRecord(const FlowRecord& record, TDatagramAccount& account);
