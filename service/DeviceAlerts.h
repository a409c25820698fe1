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

#include <QList>
#include <QSet>
#include <QString>
#include <deque>
#include <vector>

struct TAlertEvent {
    QByteArray Kind = "new-device";
    QByteArray Device; // its MAC
    QByteArray Name;   // "-" for none
    QList<QByteArray> Addresses;
    qint64 Time = 0; // seconds since the epoch
    bool Private = false;
    QString Message;       // one plain sentence for people
    bool Announced = true; // false: a private MAC while those are not announced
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

    // The last kRecent events, newest first, and how many there were since the start.
    const std::deque<TAlertEvent>& Recent() const { return m_recent; }
    quint64 NewDevices() const { return m_newDevices; }

private:
    TAlertEvent Event(const TTables& tables, const TReportedMac& reported, qint64 now) const;

    QSet<QByteArray> m_seen;
    std::deque<TAlertEvent> m_recent;
    quint64 m_newDevices = 0;
    bool m_announcePrivate = true;
};
