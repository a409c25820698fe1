// New devices on the network: a MAC that no station report brought before, ever, is one
// event, said within a second or two of its first report. The MACs seen are remembered in
// the usage history's file, so a restart, or a row given up at the table's bound and
// reported again, announces nothing. A locally administered MAC (the random address of a
// phone or laptop) is marked private; where its name is already another device's, the
// event says which one it probably is.
//
// Threading: the user-interface thread.
#pragma once

#include "core/Tables.h"
#include "history/UsageStore.h"

#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <vector>

struct TAlertEvent {
    QByteArray Kind = "new-device"; // or "quota"
    QByteArray Device;              // its MAC
    QByteArray Name;                // "-" for none
    QList<QByteArray> Addresses;
    qint64 Time = 0; // seconds since the epoch
    bool Private = false;
    QString Message;       // one plain sentence for people
    bool Announced = true; // false: a private MAC while those are not announced
    // Of a quota event: the share of the quota used, the period's bytes so far, the quota,
    // and the period's bytes at its end at the average rate so far.
    int Percent = 0;
    qint64 UsedBytes = 0;
    qint64 QuotaBytes = 0;
    qint64 ForecastBytes = 0;
};

// The one notification that stands for the events a receiver was not sent in a minute
// ("and 1,940 more new devices").
TAlertEvent SummaryEvent(qint64 summed, qint64 now);

// A device's quota looked at: its period's bytes so far and its forecast for the period.
struct TQuotaState {
    TQuota Quota;
    qint64 Used = 0;
    qint64 Forecast = 0;
};

class TDeviceAlerts {
public:
    static constexpr size_t kRecent = 100;
    // What is remembered in memory; beyond it, MACs are no longer announced (a flood of
    // invented ones cannot take all memory).
    static constexpr qsizetype kSeenLimit = 1'000'000;

    void Remember(QSet<QByteArray> seen) { m_seen = std::move(seen); }
    void AnnouncePrivate(bool announce) { m_announcePrivate = announce; }

    // The new devices among the MACs the tables brought since the last look, at now.
    std::vector<TAlertEvent> Look(TTables& tables, qint64 now);

    // Each quota with its period's bytes: a quota passing 80 % and again 100 % of its
    // bytes gives one event each per period. The quotas' marks change with the events.
    std::vector<TAlertEvent> LookAtQuotas(std::vector<TQuotaState>& quotas, qint64 periodStart,
                                          qint64 now);

    // The last kRecent events, newest first, and how many there were since the start.
    const std::deque<TAlertEvent>& Recent() const { return m_recent; }
    quint64 NewDevices() const { return m_newDevices; }
    // The quotas as last looked at, for the metrics.
    const std::vector<TQuotaState>& QuotasLookedAt() const { return m_quotas; }

private:
    TAlertEvent Event(const TTables& tables, const TReportedMac& reported, qint64 now) const;
    void Keep(const TAlertEvent& event);
    static QString PrivateMessage(const TAlertEvent& event, const QByteArray& probably);

    QSet<QByteArray> m_seen;
    std::deque<TAlertEvent> m_recent;
    std::vector<TQuotaState> m_quotas;
    quint64 m_newDevices = 0;
    bool m_announcePrivate = true;
};
