// The collector's parts and the order they start and stop in.
#include "app/RunningOrder.h"

#include <exception>

TRunningOrder::TRunningOrder(TTickers& tickers)
    : Collector(Daten, tickers)
    , WebView(Daten, Collector)
{
}

void TRunningOrder::BeginIntake()
{
    Collector.BeginIntake();
}

QString TRunningOrder::EnterService(const std::optional<TWebOptions>& fixedWeb)
{
    Collector.EnterService();
    return WebView.Begin(fixedWeb);
}

bool TRunningOrder::Stop()
{
    // Stop and StopAfterFailure share m_stopped, so whichever comes first is the only one that
    // stops the parts.
    if (m_stopped)
        return true;
    m_stopped = true;
    WebView.Stop(); // no page reads what is being saved
    return Collector.Shutdown();
}

void TRunningOrder::StopAfterFailure()
{
    if (m_stopped)
        return;
    m_stopped = true;
    // guarded logs a std::exception thrown by one step and goes on, so a web view that throws
    // while stopping still lets the collector save.
    const auto guarded = [](const char* what, const auto& step) {
        try {
            step();
        } catch (const std::exception& error) {
            qCritical("and could not %s: %s", what, error.what());
        }
    };
    guarded("stop the web view", [this] { WebView.Stop(); });
    guarded("save everything", [this] { Collector.Shutdown(); });
}
