// The data module: every table and setting of the collector, its row operations,
// the address tests, and the lock that guards them against the export threads.
#pragma once

#include "core/Clock.h"
#include "core/FlowRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <array>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

// All texts are 8-bit and kept byte for byte; counters are decimal texts (core/Counter.h),
// times day-fraction texts (core/Clock.h).

struct TRouterRow {
    QByteArray RouterIp;
    QByteArray RouterSequence;
    QByteArray RouterLastFlowTime;
    QByteArray RouterDownBytes = "0";
    QByteArray RouterUpBytes = "0";
    QByteArray RouterCountedSequence;
    QByteArray RouterLostFlows = "0";
};

struct THostRow {
    QByteArray HostLastTraffic = "0";
    QByteArray HostIp;
    QByteArray HostMac;
    QByteArray HostName = "-";
    QByteArray HostDownBytes = "0";
    QByteArray HostUpBytes = "0";
    QByteArray HostCurrentDownBytes = "0";
    QByteArray HostCurrentUpBytes = "0";
    QByteArray HostPortTraffic;
    QByteArray HostOnline = "1";
    QByteArray HostLastSeen;
    QByteArray HostDevice;
};

struct TClientRow {
    QByteArray ClientRssi;
    QByteArray ClientMac;
    QByteArray ClientLastSeen;
    QByteArray ClientApIp;
    QByteArray ClientName;
    QByteArray ClientLocation;
};

// One row of the flow log or the export queue, as text.
struct TFlowTextRow {
    QByteArray SrcIp;
    QByteArray DstIp;
    QByteArray SrcPort;
    QByteArray DstPort;
    QByteArray Bytes = "0";
};

struct TNetworkLists {
    QList<QByteArray> IgnoredSubnets;
    QList<QByteArray> IgnoredAddresses;
    QList<QByteArray> LocalSubnets;
    QList<QByteArray> LocalAddresses;
};

struct TSettings {
    QByteArray MacNameUrl;
    QByteArray MacNameHttpUser;
    QByteArray MacNameHttpPassword;
    QByteArray MacNameFile;
    bool MacNameEnabled = false;
    bool MacNameViaHttp = true;
    bool MacNameViaFile = false;
    QByteArray DbHost;
    QByteArray DbUser = "user";
    QByteArray DbPassword = "kmv";
    QByteArray DbName = "tarvik";
    QByteArray DbPort = "3306";
    qint32 ExportIntervalSec = 30;
    bool ExportEnabled = false;
    QByteArray FlowPort = "2055";
    QByteArray StationPort = "2056";
    bool ExportDetailed = true;
};

// Threading: the user-interface thread owns the tables and is their only writer, except
// for the export operations below (ReadHostRow, ResetHostIntervalCounters,
// TakeFirstQueued, ...), which the export threads call. Every write on the user-interface
// thread and every access from another thread holds Lock(), briefly: never across a
// database call or a network wait. Reads on the user-interface thread of columns that no
// export thread writes need no lock.
class TDaten {
public:
    static constexpr int kFlowLogRows = 400;
    // Enough for several minutes of a busy network while the database is unreachable;
    // flows beyond it are counted in ExportQueueDropped() instead of being queued.
    static constexpr qsizetype kExportQueueLimit = 2'000'000;
    static inline const QByteArray VersionText = "Version 3.0 (Onyra >V21b)";

    explicit TDaten(TimeSource now = SystemTimeSource());

    [[nodiscard]] std::unique_lock<std::mutex> Lock() const { return std::unique_lock(m_lock); }

    // Current time of day, as the tables store it.
    QTime CurrentTime() const { return m_now(); }
    double NowFraction() const { return DayFraction(m_now()); }

    TSettings Settings;
    TNetworkLists NetworkLists;
    QList<TRouterRow> RouterTable;
    QList<TClientRow> ClientTable;

    // Hosts. Look-ups take the first row with an address, through an index.
    const QList<THostRow>& HostTable() const { return m_hosts; }
    int HostCount() const { return int(m_hosts.size()); }
    // A host row to change; its HostIp (the key) changes only through the operations.
    THostRow& HostRowAt(int row) { return m_hosts[row]; }
    // Index of the first host row whose HostIp equals ip exactly, or -1.
    int FindHost(QByteArrayView ip) const;
    void AddHostRow(const QByteArray& ip, const QByteArray& mac, const QByteArray& device);
    void DeleteHostRow(int row);
    void ReplaceHostTable(QList<THostRow> rows);

    void AddOrUpdateClientRow(const QByteArray& mac, const QByteArray& rssi,
                              const QByteArray& routerIp, const QByteArray& location);
    void ClearClientTable() { ClientTable.clear(); }
    void ClearRouterTable() { RouterTable.clear(); }

    // Manufacturer list: "XX:XX:XX|Name" lines in ascending order of the OUI.
    void FillVendorList();
    const QList<QByteArray>& VendorList() const { return m_vendors; }
    // The name of the first line whose OUI begins mac (exact, case-sensitive), or "unknown".
    QByteArray LookupVendor(QByteArrayView mac) const;

    // Address tests over NetworkLists.
    bool IsLocalAddress(QByteArrayView address) const;
    bool IsIgnoredAddress(QByteArrayView address) const;

    // For flow accounting: IsLocalAddress and FindHost of an address's dotted text,
    // remembered per address until the local lists or the host addresses change.
    struct AddressFacts {
        bool Local = false;
        int HostRow = -1;
    };
    AddressFacts LookupAddress(quint32 address);

    // Flow log: always kFlowLogRows rows, oldest first; constant cost per record.
    // Appending and queueing happen with the lock held, in flow accounting.
    void AppendToFlowLog(const FlowRecord& record);
    TFlowTextRow FlowLogRow(int row) const;

    // Export queue of the detailed export, oldest first.
    void QueueForExport(const FlowRecord& record);
    qsizetype ExportQueueSize() const;
    quint64 ExportQueueDropped() const;

    // For the export threads; each takes the lock itself and holds it for one row.
    std::optional<THostRow> ReadHostRow(int row) const;
    bool ResetHostIntervalCounters(int row, const QByteArray& ip);
    std::optional<TFlowTextRow> TakeFirstQueued();

    // Configuration file "tarvik.cfg" (core/Config.cpp).
    bool SaveConfig(const QString& path = QStringLiteral("tarvik.cfg")) const;
    void LoadConfig(const QString& path = QStringLiteral("tarvik.cfg"));

private:
    void RebuildHostIndex();
    void ForgetAddressFacts();

    struct CachedFacts {
        quint32 Address = 0;
        quint32 Generation = 0; // valid while equal to m_factsGeneration
        AddressFacts Facts;
    };
    static constexpr int kFactsCacheBits = 12;

    mutable std::mutex m_lock;
    TimeSource m_now;
    QList<THostRow> m_hosts;
    QHash<QByteArray, int> m_hostIndex; // HostIp -> first row with it
    std::vector<CachedFacts> m_facts;   // direct-mapped by address
    quint32 m_factsGeneration = 1;
    // The local lists the remembered facts were made from. Sharing their data, they
    // compare equal at the cost of a pointer until NetworkLists is changed.
    QList<QByteArray> m_factsLocalSubnets;
    QList<QByteArray> m_factsLocalAddresses;
    std::array<FlowRecord, kFlowLogRows> m_flowLog{};
    int m_flowLogNext = 0;   // ring position of the next record
    int m_flowLogFilled = 0; // records appended so far, at most kFlowLogRows
    QList<QByteArray> m_vendors;
    std::deque<FlowRecord> m_exportQueue;
    quint64 m_exportDropped = 0;
};

TFlowTextRow FlowTextRow(const FlowRecord& record);
bool IsListedAddress(const QList<QByteArray>& subnets, const QList<QByteArray>& addresses,
                     QByteArrayView address);
