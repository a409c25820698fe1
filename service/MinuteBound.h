// The bound on what one receiver of alerts (a webhook, the mail recipients) is sent: at
// most kPerMinute notifications a minute. Past kPerMinute - 1 events, the rest of the
// minute's are only counted, and at its end they are one summary ("and 1,940 more new
// devices"), the minute's last notification.
//
// Threading: its owner's.
#pragma once

#include "service/DeviceAlerts.h"

#include <algorithm>
#include <optional>

// How every receiver is tried: a queue of at most kQueueLimit notifications; one that fails
// is tried again after 2 s, 4 s, ... up to a minute, until kTryForMs after it was made.
namespace AlertRetry {
constexpr size_t kQueueLimit = 1000;
constexpr qint64 kTryForMs = 10 * 60 * 1000;
// The wait before the next try of a notification tried `tries` times.
inline int WaitMs(int tries)
{
    return std::min(60000, 2000 << std::min(tries, 5));
}
} // namespace AlertRetry

class TMinuteBound {
public:
    static constexpr int kPerMinute = 60;

    // Whether one more event may go this minute; one that may not is counted for the
    // summary.
    bool Take()
    {
        if (m_sent >= kPerMinute - 1) {
            ++m_summed;
            return false;
        }
        ++m_sent;
        return true;
    }
    // An event that could not go for another reason (a full queue): in the summary too.
    void CountOver() { ++m_summed; }

    // The minute is over: its summary, if any event was held back, and a new minute.
    std::optional<TAlertEvent> EndMinute(qint64 now)
    {
        m_sent = 0;
        if (m_summed == 0)
            return std::nullopt;
        const qint64 summed = std::exchange(m_summed, 0);
        ++m_sent; // the summary is one of the new minute's
        return SummaryEvent(summed, now);
    }

private:
    int m_sent = 0;
    qint64 m_summed = 0;
};
