// Where an export thread waits.
#include "export/PauseGate.h"

void TPauseGate::Pause()
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = true;
    }
    m_changed.notify_all(); // a sleep stops counting its time
}

void TPauseGate::Resume()
{
    {
        const std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    m_changed.notify_all();
}

void TPauseGate::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_changed.notify_all();
}

bool TPauseGate::Stopped() const
{
    const std::lock_guard lock(m_mutex);
    return m_stopped;
}

bool TPauseGate::Paused() const
{
    const std::lock_guard lock(m_mutex);
    return m_paused;
}

void TPauseGate::SetObserver(Observer observer)
{
    const std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

void TPauseGate::ClockMoved()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_clockMoves;
    }
    m_changed.notify_all();
}

void TPauseGate::Tell(Waiting waiting, Clock::duration left)
{
    if (m_observer)
        m_observer(waiting, left);
}

bool TPauseGate::Pass()
{
    std::unique_lock lock(m_mutex);
    if (m_paused && !m_stopped)
        Tell(Waiting::ForResume, Clock::duration::zero());
    m_changed.wait(lock, [this] { return !m_paused || m_stopped; });
    return !m_stopped;
}

bool TPauseGate::Sleep(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    Clock::duration remaining = duration;
    // What the observer last heard from this sleep: it hears of each new wait, not of a
    // wake-up that changed nothing.
    Clock::duration told = Clock::duration::min();
    while (!m_stopped) {
        if (m_paused) {
            Tell(Waiting::ForResume, remaining);
            m_changed.wait(lock, [this] { return !m_paused || m_stopped; });
            told = Clock::duration::min();
            continue;
        }
        if (remaining <= Clock::duration::zero())
            return true;
        // The clock is read before the observer hears of the wait, so that a clock moved
        // by hand after hearing of it is seen to have moved.
        const Clock::time_point start = m_now();
        const std::uint64_t moves = m_clockMoves;
        if (told != remaining)
            Tell(Waiting::ForTime, remaining);
        told = remaining;
        m_changed.wait_for(lock, remaining,
                           [&] { return m_paused || m_stopped || m_clockMoves != moves; });
        remaining -= m_now() - start;
    }
    return false;
}
