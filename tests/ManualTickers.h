// Tickers a test fires by hand: nothing happens on its own, each Fire() is one tick of a
// running ticker, so that a test sees every step and never waits for the clock.
#pragma once

#include "core/Ticker.h"

#include <QHash>
#include <QPointer>

class TManualTicker : public TTicker {
public:
    using TTicker::TTicker;
    void Start() override
    {
        m_active = true;
        ++Starts;
    }
    void Stop() override { m_active = false; }
    bool IsActive() const override { return m_active; }
    // One tick; false (and nothing happens) while the ticker is stopped.
    bool Fire()
    {
        if (!m_active)
            return false;
        emit Ticked();
        return true;
    }
    // Ticks until the ticker stops itself, at most limit times; how many it took.
    int FireUntilStopped(int limit = 10000)
    {
        int fired = 0;
        while (fired < limit && Fire())
            ++fired;
        return fired;
    }
    int Starts = 0;

private:
    bool m_active = false;
};

class TManualTickers : public TTickers {
public:
    TTicker* Make(const QString& name, int intervalMs, QObject* parent) override
    {
        auto* ticker = new TManualTicker(name, intervalMs, parent);
        m_made.insert(name, ticker);
        return ticker;
    }
    // The ticker made under the name (the last one, when several were).
    TManualTicker& operator[](const QString& name)
    {
        TManualTicker* ticker = m_made.value(name);
        if (!ticker)
            qFatal("no ticker named %s was made", qPrintable(name));
        return *ticker;
    }
    TManualTicker& operator[](const char* name) { return (*this)[QString::fromLatin1(name)]; }
    bool Has(const QString& name) const { return m_made.contains(name); }

private:
    QHash<QString, QPointer<TManualTicker>> m_made;
};
