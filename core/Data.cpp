// The data module: the lock, and the operations other threads and the dialogs call.
#include "core/Data.h"

#include <cstdio>
#include <cstdlib>

void DatenLock::TakenTwice()
{
    std::fputs("tarvik: the data module's lock was taken twice by one thread\n", stderr);
    std::abort();
}

// Members are set in declaration order, m_now before m_tables, so now is copied before it is
// moved.
TDaten::TDaten(TimeSource now)
    : m_now(now)
    , m_tables(std::move(now))
{
}

TSettings TDaten::Settings() const
{
    // The handle made here lives to the end of the statement, so Owned copies under the lock.
    return Owned(Lock()->Settings());
}

void TDaten::ReplaceSettings(const TSettings& settings)
{
    Lock()->Settings() = Owned(settings);
}

TNetworkLists TDaten::NetworkLists() const
{
    return Owned(Lock()->NetworkLists());
}

void TDaten::ReplaceNetworkLists(const TNetworkLists& lists)
{
    Lock()->ReplaceNetworkLists(Owned(lists));
}

std::optional<THostEntry> TDaten::ReadHostRow(int row) const
{
    const auto tables = Lock();
    // The row is checked under the same lock that reads it, so a row removed by another thread in
    // between gives nothing instead of going out of range.
    if (row < 0 || row >= tables->HostCount())
        return std::nullopt;
    return THostEntry{tables->HostIdAt(row), Owned(tables->Hosts()[row])};
}

namespace {
// counter -= sent; a difference that would not fit starts again from 0.
void Subtract(qint64& counter, qint64 sent)
{
    qint64 rest = 0;
    // For example, 5 less a sent -9223372036854775807 overflows, and the counter becomes 0.
    counter = __builtin_sub_overflow(counter, sent, &rest) ? 0 : rest;
}
} // namespace

bool TDaten::SubtractHostIntervalCounters(quint64 id, qint64 up, qint64 down)
{
    const auto tables = Lock();
    // The host is found by id because rows may have moved since the export read them; a negative
    // row means the host is gone.
    const int row = tables->HostRowOfId(id);
    if (row < 0)
        return false;
    THostRow& host = tables->HostRowAt(row);
    Subtract(host.HostCurrentUpBytes, up);
    Subtract(host.HostCurrentDownBytes, down);
    host.HostPortTraffic.clear();
    return true;
}

std::vector<THostEntry> TDaten::HostEntries() const
{
    const auto tables = Lock();
    std::vector<THostEntry> entries;
    // The count comes from the same lock as the loop, so the reserve fits it exactly.
    entries.reserve(size_t(tables->HostCount()));
    for (int row = 0; row < tables->HostCount(); ++row)
        entries.push_back(THostEntry{tables->HostIdAt(row), Owned(tables->Hosts()[row])});
    return entries;
}

TStateSnapshot TDaten::StateSnapshot() const
{
    const auto tables = Lock();
    // All four parts are read under one lock, so they describe the same moment.
    return TStateSnapshot{Owned(tables->Routers()), Owned(tables->Hosts()),
                          Owned(tables->Clients()), tables->Network()};
}

TNetworkMatch TDaten::Network() const
{
    return Lock()->Network();
}

std::vector<FlowRecord> TDaten::QueuedFlows(int count) const
{
    return Lock()->QueuedFlows(count);
}

void TDaten::DropQueuedFlows(int count)
{
    Lock()->DropQueuedFlows(count);
}

qsizetype TDaten::ExportQueueSize() const
{
    return Lock()->ExportQueueSize();
}

quint64 TDaten::ExportQueueDropped() const
{
    return Lock()->ExportQueueDropped();
}
