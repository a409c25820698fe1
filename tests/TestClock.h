// A fixed instant for tests: rules that depend on the clock never read the wall clock. The
// clock starts at a time of day on a day of its own; Set() moves the time of day, AddDays()
// the day.
#pragma once

#include "core/Clock.h"

#include <QDateTime>
#include <memory>

class TestClock {
public:
    explicit TestClock(QTime start = QTime(12, 0))
        : m_now(std::make_shared<QDateTime>(QDate(2026, 6, 15), start))
    {
    }
    TimeSource Source() const
    {
        return [now = m_now] { return now->toMSecsSinceEpoch(); };
    }
    void Set(QTime time) { m_now->setTime(time); }
    void AddDays(int days) { *m_now = m_now->addDays(days); }
    void AddSecs(qint64 seconds) { *m_now = m_now->addSecs(seconds); }
    QTime Now() const { return m_now->time(); }

private:
    std::shared_ptr<QDateTime> m_now;
};
