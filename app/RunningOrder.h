// The collector's parts and the order they start and stop in, one for the window program
// and for --headless: the data module with its file and the history, the intake (the window
// shows its splash meanwhile), then the export threads and the timers, then the web view; at
// the end the web view first, then the collector, which takes in what waits, saves its file
// and history and ends its threads. After a failure the same stop, each step guarded, so
// that one that throws keeps no other from saving. The signals that end the program are
// caught before any of it is made (app/SignalCloser.h).
#pragma once

#include "core/Data.h"
#include "core/Ticker.h"
#include "service/Collector.h"
#include "web/WebView.h"

#include <optional>

class TRunningOrder {
public:
    explicit TRunningOrder(TTickers& tickers = TTickers::Real());

    // Made in this order: the data module first, the others work on it.
    TDaten Daten;
    TCollector Collector;
    TWebView WebView;

    // Start, first part: the file, the history, then the ports.
    void BeginIntake();
    // Second part: the export threads and the timers, then the web view as the command line
    // fixes it, or else as the settings say. The web view's error; empty when it listens or
    // is off.
    QString EnterService(const std::optional<TWebOptions>& fixedWeb);
    // The end, once: the web view, then the collector. False when the configuration could
    // not be saved.
    bool Stop();
    // The end after a handler failed: the same, each step on its own.
    void StopAfterFailure();
    bool Stopped() const { return m_stopped; }

private:
    bool m_stopped = false;
};
