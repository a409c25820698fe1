// The collector's tables and settings with their row operations. A TTables is made only by
// the data module and reached only through TDaten::Lock() (core/Data.h), so everything here
// runs with the data module's lock held: a function that takes TTables& cannot be called
// without it.
#pragma once

#include "core/Clock.h"
#include "core/FlowRecord.h"
#include "core/HostIndex.h"
#include "core/LastRowIndex.h"
#include "core/LocalNetwork.h"
#include "core/Recency.h"
#include "core/Rows.h"
#include "core/Settings.h"
#include "core/TalkLists.h"
#include "core/TemplateCounts.h"

#include <array>
#include <deque>
#include <optional>
#include <vector>

class TTables {
public:
    static constexpr int kFlowLogRows = 400;
    // Enough for several minutes of a busy network while the database is unreachable;
    // flows beyond it are counted in ExportQueueDropped() instead of being queued.
    static constexpr qsizetype kExportQueueLimit = 2'000'000;
    // Bounds far above any small network, so that one sender inventing routers, hosts or
    // clients cannot take all memory and time. At a bound a new row takes the place of the
    // one active longest ago (a router's last datagram; a host's last report or traffic; a
    // client's last report), so that a flood cannot lock out a router, host or client that
    // reports later; what that costs is counted in LimitCounts().
    static constexpr int kRouterLimit = 1000;
    static constexpr int kHostLimit = 20000;
    static constexpr int kClientLimit = 20000;

    struct TLimitCounts {
        quint64 RoutersReplaced = 0; // silent routers given up for new senders
        quint64 HostsReplaced = 0;   // hosts given up for new hosts
        // What the hosts given up had counted: kept here, not lost with their rows.
        qint64 ReplacedUpBytes = 0;
        qint64 ReplacedDownBytes = 0;
        quint64 ClientsReplaced = 0; // silent clients given up for new clients
        quint64 ReportsTooLong = 0;  // station reports with a field too long to keep
        quint64 BadAddresses = 0;    // address reports whose address is no IP address
        quint64 StrangerReports = 0; // station reports from senders not among the reporters
        quint64 MacsNotLookedAt = 0; // new MACs past kReportedMacLimit, never announced
        // NetFlow v9 and IPFIX: what the templates could not do.
        TTemplateCounts Templates;

        bool operator==(const TLimitCounts&) const = default;
    };

    TTables(const TTables&) = delete;
    TTables& operator=(const TTables&) = delete;

    // The current time of day, as the tables store it, and the current instant in seconds.
    QTime CurrentTime() const { return LocalTimeOf(m_now()); }
    double NowFraction() const { return DayFraction(CurrentTime()); }
    qint64 NowSeconds() const { return m_now() / 1000; }

    // Settings. Nothing derived depends on them, so they are changed in place.
    TSettings& Settings() { return m_settings; }
    const TSettings& Settings() const { return m_settings; }

    // Network lists and the address tests over them (core/LocalNetwork.h).
    const TNetworkLists& NetworkLists() const { return m_lists; }
    void ReplaceNetworkLists(TNetworkLists lists);
    const TNetworkMatch& Network() const { return m_network; }
    // Local: in the local network's lists, or an IPv6 address a station report tied to a host.
    bool IsLocalAddress(const TAddress& address) const
    {
        return m_network.IsLocal(address, [&] { return m_hostIndex.TiedRow(address) >= 0; });
    }
    // Changes whenever what IsLocalAddress or FindHost answers may have changed: the local
    // lists or the host addresses. Flow intake keeps its answers until it moves on.
    quint64 AddressGeneration() const { return m_addressGeneration; }

    // Routers. The key RouterIp changes only through the operations.
    const QList<TRouterRow>& Routers() const { return m_routers; }
    TRouterRow& RouterRowAt(int row) { return m_routers[row]; }
    // The last row whose RouterIp is ip, or -1.
    int FindRouter(const TAddress& ip) const { return m_routerIndex.Find(ip); }
    // Appends the row, or at the bound puts it in the place of the router silent longest;
    // returns its index.
    int AddRouterRow(TRouterRow row);
    // A datagram came from the router.
    void HeardFromRouter(int row) { m_routerRecency.Touch(row); }
    void ClearRouterTable();

    // Hosts. Look-ups take the first row with an address. The key HostIp changes only
    // through the operations.
    const QList<THostRow>& Hosts() const { return m_hosts; }
    int HostCount() const { return int(m_hosts.size()); }
    THostRow& HostRowAt(int row) { return m_hosts[row]; }
    // The rows to write into, for the accounting of one datagram: valid until a row is
    // added or removed.
    THostRow* HostRowsForWriting() { return m_hosts.data(); }
    // The first row whose HostIp is ip, or -1.
    int FindHost(const TAddress& ip) const { return m_hostIndex.Find(ip); }
    // Appends a host row seen now; at the bound it takes the place of the host active
    // longest ago, whose totals go to the tally of replaced hosts (LimitCounts()). Returns
    // its row.
    int AddHostRow(const TAddress& ip, const QByteArray& mac, const QByteArray& device);
    // A station report confirmed the host's address and MAC.
    void ConfirmHost(int row, const QByteArray& device);
    // A station report of a host's address, MAC and interface (core/Devices.cpp). An IPv4
    // address of the local network makes or confirms the host with that address (an address
    // that changed hands makes a new host); a global IPv6 address is tied to the device with
    // the MAC, or makes an IPv6-only device. False when the report changes no table.
    bool ReportHost(const TAddress& ip, const QByteArray& mac, const QByteArray& device);
    // The IPv6 addresses a device keeps, the most recently reported; they rotate daily.
    static constexpr int kIpv6PerHost = 16;
    // An IPv6 address not reported for so long is no longer tied to its device.
    static constexpr qint64 kIpv6KeptSeconds = 24 * 60 * 60;
    void ForgetStaleIpv6();
    // Ties an IPv6 address that no other host has to the host, reported at the time given (as
    // a report does; what the configuration file gives back).
    void TieIpv6(int row, const TAddress& address, qint64 reportedAt);
    // The row an IPv6 address is tied to, or -1.
    int TiedRow(const TAddress& address) const { return m_hostIndex.TiedRow(address); }
    // The row of the device with the MAC (as reported), or -1.
    int FindMac(const QByteArray& mac) const { return m_hostIndex.FindMac(mac); }
    // Traffic was counted for the host.
    void HostActive(int row) { m_hostRecency.Touch(row); }
    // Removes the row; an index outside the table changes nothing.
    void DeleteHostRow(int row);
    void ReplaceHostTable(QList<THostRow> rows);
    // "Diese IP entfernen": removes every host row with the address.
    void RemoveHostsWithAddress(const TAddress& ip);
    // "delete IPs with <100 kB": removes every host whose download and upload together are
    // below 102,400 bytes.
    void RemoveHostsBelow100Kb();
    // "restart counting ( 0 )": every host's totals start again from 0, and so do the
    // totals kept for hosts that gave up their rows; nothing else does.
    void RestartCounting();
    // Every row has an id that stays with it while rows before it are removed, so that an
    // export thread finds the host it read again.
    quint64 HostIdAt(int row) const { return m_hostIndex.IdAt(row); }
    int HostRowOfId(quint64 id) const { return m_hostIndex.RowOf(id); }

    // Wireless clients. The key ClientMac changes only through the operations.
    const QList<TClientRow>& Clients() const { return m_clients; }
    TClientRow& ClientRowAt(int row) { return m_clients[row]; }
    // Updates the last row with the MAC, or appends one (at the bound, in the place of
    // the client silent longest).
    void AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                              const TAddress& routerIp, const QByteArray& location);
    void ClearClientTable();
    void ReplaceClientTable(QList<TClientRow> rows);

    // Flow log: always kFlowLogRows rows, oldest first; constant cost per record.
    void AppendToFlowLog(const FlowRecord& record)
    {
        m_flowLog[m_flowLogNext] = record;
        if (++m_flowLogNext == kFlowLogRows)
            m_flowLogNext = 0;
        if (m_flowLogFilled < kFlowLogRows)
            ++m_flowLogFilled;
    }
    // The record in the row, or nothing for a row no flow has filled yet.
    std::optional<FlowRecord> FlowLogRecord(int row) const;

    // Export queue of the detailed export, oldest first.
    void QueueForExport(const FlowRecord& record);
    qsizetype ExportQueueSize() const { return qsizetype(m_exportQueue.size()); }
    quint64 ExportQueueDropped() const { return m_exportDropped; }
    // The first count flows of the queue, which stay there; then removing them.
    std::vector<FlowRecord> QueuedFlows(int count) const;
    void DropQueuedFlows(int count);
    // Flows an earlier run could not export, before those queued since; beyond the
    // queue's bound the last of them are dropped and counted.
    void QueueAtFront(const std::vector<FlowRecord>& records);

    const TLimitCounts& LimitCounts() const { return m_limits; }
    // What each device counted since the last call, for the usage history, which alone takes
    // it: rows removed or replaced meanwhile included, counter resets not felt.
    std::vector<TUsageRow> TakeUsage();
    // The MACs that new host and client rows brought since the last call, for the alerts;
    // at most kReportedMacLimit wait, the rest of a flood is counted in LimitCounts().
    static constexpr size_t kReportedMacLimit = 10000;
    std::vector<TReportedMac> TakeReportedMacs() { return std::exchange(m_reportedMacs, {}); }
    // What each device talked to since the last call (the rows' devices as they are now),
    // for the history, which alone takes it; intake adds through Talk().
    std::vector<TDeviceTalk> TakeTalk();
    TTalkLists& Talk() { return m_talk; }
    const TTalkLists& Talk() const { return m_talk; }
    // The device the address's usage counts to (its name too, no bytes): the host that has
    // it, else the address itself.
    TUsageRow UsageOwnerOf(const TAddress& address) const;
    void CountReportTooLong() { ++m_limits.ReportsTooLong; }
    void CountBadAddress() { ++m_limits.BadAddresses; }
    void CountStrangerReport() { ++m_limits.StrangerReports; }
    void CountTemplates(const TTemplateCounts& counts) { m_limits.Templates += counts; }
    // The tally of replaced hosts, as the configuration file keeps it.
    void RestoreReplacedHosts(quint64 hosts, qint64 up, qint64 down);

private:
    // Only the data module makes tables, and hands them out under its lock.
    friend class TDaten;
    explicit TTables(TimeSource now);

    void TallyReplacedHost(const THostRow& host);
    // A row that goes keeps what it counted for the usage history, within a bound.
    void KeepUsageOf(const THostRow& host);
    void MacReported(const QByteArray& mac, const TAddress& address);
    void AddressesChanged() { ++m_addressGeneration; }
    bool ReportIpv4(const TAddress& ip, const QByteArray& mac, const QByteArray& device);
    bool ReportIpv6(const TAddress& ip, const QByteArray& mac, const QByteArray& device);
    // The address is tied to no host any more; a host left without addresses goes.
    void UntieIpv6(const TAddress& address);
    // The IPv6 addresses of row from go to row to, which is its device's row from now on.
    void MoveIpv6(int from, int to);
    // The row's address list without entry; an IPv6-only host takes its next address.
    void DropIpv6(int row, qsizetype entry);

    TimeSource m_now;
    TSettings m_settings;
    TNetworkLists m_lists;
    TNetworkMatch m_network; // what m_lists name
    // Each table keeps, beside its rows, the order in which they were last active.
    QList<TRouterRow> m_routers;
    TLastRowIndex<TAddress> m_routerIndex;
    TRecency m_routerRecency;
    QList<THostRow> m_hosts;
    THostIndex m_hostIndex;
    TRecency m_hostRecency;
    QList<TClientRow> m_clients;
    TLastRowIndex<QByteArray> m_clientIndex;
    TRecency m_clientRecency;
    TLimitCounts m_limits;
    std::vector<TUsageRow> m_usageOfRemoved;   // until TakeUsage()
    std::vector<TReportedMac> m_reportedMacs;  // until TakeReportedMacs()
    TTalkLists m_talk{2 * size_t(kHostLimit)}; // until TakeTalk()
    quint64 m_addressGeneration = 0;
    std::array<FlowRecord, kFlowLogRows> m_flowLog{};
    int m_flowLogNext = 0;   // ring position of the next record
    int m_flowLogFilled = 0; // records appended so far, at most kFlowLogRows
    std::deque<FlowRecord> m_exportQueue;
    quint64 m_exportDropped = 0;
};
