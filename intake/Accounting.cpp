// Per-record accounting: flow log, export queue, router and host byte counters.
#include "intake/Accounting.h"

#include "core/Counter.h"

TDatagramAccount::TDatagramAccount(TTables& tables, TAddressFacts& facts, int routerRow, QTime now)
    : m_tables(tables)
    , m_facts(facts)
    , m_routerRow(routerRow)
    , m_now(now)
{
}

void TDatagramAccount::WriteRouterSums()
{
    TRouterRow& router = m_tables.RouterRowAt(m_routerRow);
    if (m_up)
        WriteCounter(router.RouterUpBytes, *m_up);
    if (m_down)
        WriteCounter(router.RouterDownBytes, *m_down);
}

bool TDatagramAccount::AddToRouter(bool upload, qint64 bytes)
{
    std::optional<qint64>& sum = upload ? m_up : m_down;
    if (!sum) {
        const TRouterRow& router = m_tables.Routers()[m_routerRow];
        sum = ParseCounter(upload ? router.RouterUpBytes : router.RouterDownBytes);
        if (!sum)
            return false;
    }
    qint64 added = 0;
    if (__builtin_add_overflow(*sum, bytes, &added))
        return false; // like a host counter: the datagram ends, the sum stays as it was
    *sum = added;
    return true;
}

const QByteArray& TDatagramAccount::MomentText()
{
    if (m_moment.isEmpty())
        m_moment = DayFractionText(DayFraction(m_now));
    return m_moment;
}

namespace {
// Upload (source side) or download (destination side) of one record.
bool CreditLocalSide(TDatagramAccount& account, quint32 address, qint64 bytes, bool upload)
{
    const TAddressFacts::Facts facts = account.FactsOf(address);
    if (!facts.Local)
        return true;
    if (!account.AddToRouter(upload, bytes))
        return false;
    if (facts.HostRow < 0)
        return true;
    THostRow& host = account.Tables().HostRowAt(facts.HostRow);
    if (!AddToCounter(upload ? host.HostUpBytes : host.HostDownBytes, bytes) ||
        !AddToCounter(upload ? host.HostCurrentUpBytes : host.HostCurrentDownBytes, bytes))
        return false;
    host.HostLastTraffic = account.MomentText();
    account.Tables().HostActive(facts.HostRow);
    return true;
}
} // namespace

bool AccountFlowRecord(const FlowRecord& record, TDatagramAccount& account)
{
    TTables& tables = account.Tables();
    tables.AppendToFlowLog(record);
    if (tables.Settings().ExportEnabled && tables.Settings().ExportDetailed)
        tables.QueueForExport(record);
    return CreditLocalSide(account, record.SrcAddr, record.Bytes, true) &&
           CreditLocalSide(account, record.DstAddr, record.Bytes, false);
}
