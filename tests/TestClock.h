// A fixed time of day for tests: rules that depend on the clock never read the wall clock.
#pragma once

#include "core/Clock.h"

#include <memory>

class TestClock {
public:
    explicit TestClock(QTime start = QTime(12, 0))
        : m_time(std::make_shared<QTime>(start))
    {
    }
    TimeSource Source() const
    {
        return [time = m_time] { return *time; };
    }
    void Set(QTime time) { *m_time = time; }
    QTime Now() const { return *m_time; }

private:
    std::shared_ptr<QTime> m_time;
};
