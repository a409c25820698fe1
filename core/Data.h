// The data module: the one store of the collector's tables and settings, and the lock
// that guards them between the user-interface thread and the export threads.
//
// The locking rule: the tables and settings live in a TTables (core/Tables.h) that is
// reached only through Lock(), whose handle holds the lock for as long as it lives. So a
// function that takes TTables& runs under the lock by construction. TDaten's own public
// functions take the lock themselves; calling one of them, or Lock(), while the same
// thread holds a handle stops the program with a message instead of deadlocking. Handles
// are held briefly: never across a database call or a network wait.
//
// Where the operations live: row operations, the commands' work on the tables, the flow log
// and the export queue in core/Tables.cpp; which addresses are ours in core/LocalNetwork.cpp; who
// is online in core/Presence.h; the configuration file in core/Config.cpp.
#pragma once

#include "core/Config.h"
#include "core/Tables.h"

#include <QDateTime>
#include <mutex>
#include <optional>

// A host row as an export thread reads it, with the id that finds it again.
struct THostEntry {
    quint64 Id = 0;
    THostRow Row;
};

// What the state export mirrors into the database, read under one lock.
struct TStateSnapshot {
    QList<TRouterRow> Routers;
    QList<THostRow> Hosts;
    QList<TClientRow> Clients;
    TNetworkMatch Network;
};

class TDaten {
public:
    static constexpr int kFlowLogRows = TTables::kFlowLogRows;
    static inline const QByteArray VersionText = "Version 3.0 (Onyra >V21b)";

    // The tables, for as long as the handle lives. A handle is named to hand the tables on
    // ("const auto tables = daten.Lock(); F(*tables);"): the whole tables cannot be taken
    // from a handle that ends with the statement, so no TTables& outlives its lock. A
    // statement may use a handle it makes for itself ("daten.Lock()->ClearClientTable()").
    template <typename Tables> class Locked {
    public:
        Locked(std::mutex& mutex, Tables& tables);
        ~Locked();
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
        Tables* operator->() const { return &m_tables; }
        Tables& operator*() const& { return m_tables; }
        Tables& operator*() const&& = delete;

    private:
        const std::mutex* m_outer; // a lock of another data module this thread holds
        std::unique_lock<std::mutex> m_guard;
        Tables& m_tables;
    };

    explicit TDaten(TimeSource now = SystemTimeSource());

    [[nodiscard]] Locked<TTables> Lock() { return Locked<TTables>(m_lock, m_tables); }
    [[nodiscard]] Locked<const TTables> Lock() const
    {
        return Locked<const TTables>(m_lock, m_tables);
    }

    // The current time of day, as the tables store it.
    QTime CurrentTime() const { return LocalTimeOf(m_now()); }
    // Today's date, local, by the same clock.
    QDate Today() const { return QDateTime::fromMSecsSinceEpoch(m_now()).date(); }
    double NowFraction() const { return DayFraction(CurrentTime()); }

    // Settings and network lists, for the export threads and the dialogs. What these
    // functions hand out and take in shares no text with the tables, so that each thread
    // owns what it holds.
    TSettings Settings() const;
    void ReplaceSettings(const TSettings& settings);
    TNetworkLists NetworkLists() const;
    void ReplaceNetworkLists(const TNetworkLists& lists);

    // For the export threads. Each holds the lock only while it reads or writes; what it
    // hands out is owned by the caller.
    std::optional<THostEntry> ReadHostRow(int row) const;
    std::vector<THostEntry> HostEntries() const;
    TNetworkMatch Network() const;
    TStateSnapshot StateSnapshot() const;
    // Takes what an export sent (or dropped) off the interval counters of the host with
    // the id, wherever it is now, and empties its port traffic: bytes counted since it
    // was read stay for the next export. False when the host is gone.
    bool SubtractHostIntervalCounters(quint64 id, qint64 up, qint64 down);
    // The first count queued flows, which stay queued until DropQueuedFlows(count).
    std::vector<FlowRecord> QueuedFlows(int count) const;
    void DropQueuedFlows(int count);
    qsizetype ExportQueueSize() const;
    quint64 ExportQueueDropped() const;

    // Configuration file "tarvik.cfg". Saving replaces the file in one step; on failure
    // whyNot, when given, takes the reason. A file that cannot be read whole is kept aside
    // before anything can replace it.
    [[nodiscard]] bool SaveConfig(const QString& path = QStringLiteral("tarvik.cfg"),
                                  QString* whyNot = nullptr) const;
    TConfigRead LoadConfig(const QString& path = QStringLiteral("tarvik.cfg"));

private:
    mutable std::mutex m_lock;
    TimeSource m_now;
    TTables m_tables;
};

namespace DatenLock {
// The data module lock this thread holds, if any.
inline thread_local const std::mutex* t_held = nullptr;
[[noreturn]] void TakenTwice();
} // namespace DatenLock

template <typename Tables>
TDaten::Locked<Tables>::Locked(std::mutex& mutex, Tables& tables)
    : m_outer(DatenLock::t_held)
    , m_tables(tables)
{
    if (m_outer == &mutex)
        DatenLock::TakenTwice();
    m_guard = std::unique_lock(mutex);
    DatenLock::t_held = &mutex;
}

template <typename Tables> TDaten::Locked<Tables>::~Locked()
{
    DatenLock::t_held = m_outer;
}
