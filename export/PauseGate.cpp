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

bool TPauseGate::Pass()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_paused || m_stopped; });
    return !m_stopped;
}

bool TPauseGate::Sleep(std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(m_mutex);
    Clock::duration remaining = duration;
    while (!m_stopped) {
        if (m_paused) {
            m_changed.wait(lock, [this] { return !m_paused || m_stopped; });
            continue;
        }
        if (remaining <= Clock::duration::zero())
            return true;
        const Clock::time_point start = Clock::now();
        m_changed.wait_for(lock, remaining, [this] { return m_paused || m_stopped; });
        remaining -= Clock::now() - start;
    }
    return false;
}
