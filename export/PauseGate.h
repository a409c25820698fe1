// Where an export thread waits: at the start of each cycle and in its sleeps. Paused, it
// waits there until it is resumed; stopped, it waits nowhere any more. Pausing therefore
// never stops a thread while it holds a lock or is in the middle of a transaction.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

class TPauseGate {
public:
    explicit TPauseGate(bool paused)
        : m_paused(paused)
    {
    }

    void Pause();
    void Resume();
    void Stop();
    bool Stopped() const;

    // Waits while paused; false once stopped.
    bool Pass();
    // Sleeps for the duration, not counting the time paused; false when stopped meanwhile.
    bool Sleep(std::chrono::milliseconds duration);
    // The same, but looks at enough() once a second and wakes early when it is true.
    template <typename Enough> bool SleepUnless(std::chrono::milliseconds duration, Enough enough)
    {
        const std::chrono::milliseconds second(1000);
        for (auto left = duration; left > std::chrono::milliseconds::zero(); left -= second) {
            if (!Sleep(std::min(left, second)))
                return false;
            if (enough())
                break;
        }
        return !Stopped();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused;
    bool m_stopped = false;
};
