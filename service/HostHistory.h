// Each host's traffic over the last hour (a point a minute) and the last day (a point an
// hour), for the web view's graph. It learns traffic by looking at the hosts' totals now and
// then: what grew since the last look goes to the current minute and hour. Idle hosts cost
// a few bytes; an active one about a kilobyte. Kept across a restart in a file of its own.
#pragma once

#include "core/Rows.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <vector>

class THostHistory {
public:
    static constexpr int kMinutes = 60;
    static constexpr int kHours = 24;
    static constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

    struct TPoint {
        qint64 Start = 0; // seconds since the epoch
        quint32 UpKb = 0;
        quint32 DownKb = 0;
        bool operator==(const TPoint&) const = default;
    };
    struct TSeries {
        std::vector<TPoint> Hour; // kMinutes points, oldest first
        std::vector<TPoint> Day;  // kHours points, oldest first
    };

    // Adds what each host counted since the last look, at nowSec. At the first look (with
    // nothing loaded) the hosts' totals only set where counting starts; a host that appears
    // later counts its totals as new. Totals that went down (set to 0) count again from 0.
    // Hosts gone from the table for a day are forgotten.
    void Look(const QList<THostRow>& hosts, qint64 nowSec);
    // The host's traffic, every minute of the last hour and every hour of the last day.
    TSeries Series(const TAddress& host, qint64 nowSec) const;
    int HostCount() const { return int(m_hosts.size()); }

    // The file's text, and reading it back; lines that make no sense are skipped, and the
    // number of hosts stays within the host table's bound.
    QByteArray Save() const;
    void Load(const QByteArray& text);

private:
    struct TSlot {
        qint32 Index = 0; // minute or hour since the epoch
        quint32 UpKb = 0;
        quint32 DownKb = 0;
    };
    struct THost {
        qint64 UpKb = 0; // the totals at the last look
        qint64 DownKb = 0;
        std::vector<TSlot> Minutes; // oldest first, only those with traffic
        std::vector<TSlot> Hours;
        qint64 LastLook = 0; // when the host was last in the table
    };

    static void Add(std::vector<TSlot>& kept, qint32 index, qint64 upKb, qint64 downKb,
                    qint32 keep);
    static std::vector<TPoint> Points(const std::vector<TSlot>& kept, qint32 last, int count,
                                      qint64 seconds);

    QHash<QByteArray, THost> m_hosts; // by the host's address text
    bool m_looked = false;
};
