// Timers behind a small interface; the program's tickers run on Qt's timers.
#include "core/Ticker.h"

#include <QTimer>

TTicker::TTicker(const QString& name, int intervalMs, QObject* parent)
    : QObject(parent)
    , m_interval(intervalMs)
{
    setObjectName(name);
}

namespace {
class TimerTicker : public TTicker {
public:
    TimerTicker(const QString& name, int intervalMs, QObject* parent)
        : TTicker(name, intervalMs, parent)
    {
        // A coarse timer may fire up to 5 % early; the intervals here are the program's word.
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        connect(&m_timer, &QTimer::timeout, this, &TTicker::Ticked);
    }
    void Start() override { m_timer.start(); }
    void Stop() override { m_timer.stop(); }
    bool IsActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class RealTickers : public TTickers {
public:
    TTicker* Make(const QString& name, int intervalMs, QObject* parent) override
    {
        return new TimerTicker(name, intervalMs, parent);
    }
};
} // namespace

TTickers& TTickers::Real()
{
    static RealTickers tickers;
    return tickers;
}
