// Per-record accounting: flow log, export queue, router and host byte counters, what each
// device talks to.
#include "intake/Accounting.h"

TDatagramAccount::TDatagramAccount(TTables& tables, TAddressFacts& facts, int routerRow, QTime now)
    : m_tables(tables)
    , m_facts(facts)
    , m_router(tables.RouterRowAt(routerRow))
    , m_hosts(tables.HostRowsForWriting())
    , m_now(DayFraction(now))
    , m_queueing(ExportModeOf(tables.Settings()) == TExportMode::Detailed)
{
}

// Upload (source side) or download (destination side) of one record. Counters stand still
// at their largest value instead of wrapping.
inline void TDatagramAccount::CreditLocalSide(const TAddress& address, qint64 bytes, bool upload,
                                              const TAddress& remote, quint16 remotePort)
{
    const TAddressFacts::Facts facts = m_facts.Lookup(m_tables, address);
    if (!facts.Local)
        return;
    qint64& routerSum = upload ? m_router.RouterUpBytes : m_router.RouterDownBytes;
    routerSum = SaturatingSum(routerSum, bytes);
    if (facts.HostRow >= 0)
        CreditHost(facts.HostRow, bytes, upload, remote, remotePort);
}

// Kept out of the record's path: most local addresses of a busy router have no host row, and
// the path stays small enough to be inlined.
Q_NEVER_INLINE void TDatagramAccount::CreditHost(int row, qint64 bytes, bool upload,
                                                 const TAddress& remote, quint16 remotePort)
{
    THostRow& host = m_hosts[row];
    qint64& total = upload ? host.HostUpBytes : host.HostDownBytes;
    qint64& interval = upload ? host.HostCurrentUpBytes : host.HostCurrentDownBytes;
    qint64& usage = upload ? host.HostUsageUpBytes : host.HostUsageDownBytes;
    total = SaturatingSum(total, bytes);
    interval = SaturatingSum(interval, bytes);
    usage = SaturatingSum(usage, bytes);
    host.HostLastTraffic = m_now;
    m_tables.HostActive(row);
    TTalkLists& talk = m_tables.Talk();
    if (host.TalkSlot < 0)
        host.TalkSlot = talk.NewSlot(UsageDevice(host));
    if (host.TalkSlot >= 0)
        talk.Add(host.TalkSlot, remote, remotePort, bytes);
}

inline void TDatagramAccount::Record(const FlowRecord& record)
{
    m_tables.AppendToFlowLog(record);
    if (m_queueing)
        m_tables.QueueForExport(record);
    CreditLocalSide(record.SrcAddr, record.Bytes, true, record.DstAddr, record.DstPort);
    CreditLocalSide(record.DstAddr, record.Bytes, false, record.SrcAddr, record.SrcPort);
}

void TDatagramAccount::Records(const std::vector<FlowRecord>& records)
{
    for (const FlowRecord& record : records)
        Record(record);
}
