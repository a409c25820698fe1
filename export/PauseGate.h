// Where an export thread waits: at the start of each cycle and in its sleeps. Paused, it
// waits there until it is resumed; stopped, it waits nowhere any more. Pausing therefore
// never stops a thread while it holds a lock or is in the middle of a transaction.
//
// Threading: the thread that sleeps calls Pass(), Sleep() and SleepUnless(); any thread may
// call Pause(), Resume(), Stop() and Stopped().
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TPauseGate {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    // What a waiting thread waits for: to be resumed, or for its time to pass.
    enum class Waiting { ForResume, ForTime };
    // Told, under the gate's lock, each time the thread begins to wait, with the time its
    // sleep has left (zero while it waits for resuming at a cycle's start).
    using Observer = std::function<void(Waiting, Clock::duration left)>;

    // now: the clock sleeps are counted on; a test may pass one it moves by hand.
    explicit TPauseGate(bool paused, Now now = &Clock::now)
        : m_now(std::move(now))
        , m_paused(paused)
    {
    }

    void Pause();
    void Resume();
    void Stop();
    bool Stopped() const;
    bool Paused() const;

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

    // For tests: who hears of each wait, and a wake-up after a hand-moved clock moved on.
    void SetObserver(Observer observer);
    void ClockMoved();

private:
    void Tell(Waiting waiting, Clock::duration left);

    Now m_now;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused;
    bool m_stopped = false;
    std::uint64_t m_clockMoves = 0; // counts ClockMoved() calls
    Observer m_observer;
};
