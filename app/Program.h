// The program with its windows: the collector's parts in their running order
// (app/RunningOrder.h), then the windows. The main window's first showing starts the
// collector, the splash window shows while it already takes in, and closing the main
// window ends it.
#pragma once

#include "app/Mainfile.h"
#include "app/RunningOrder.h"
#include "dialogs/AlertsWindow.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Filter.h"
#include "dialogs/Protokoll.h"
#include "dialogs/Start.h"
#include "dialogs/UsageWindow.h"

#include <memory>

class TProgram : public QObject {
    Q_OBJECT
public:
    struct Options {
        TTickers* Tickers = &TTickers::Real();
        bool Splash = true; // without it, the collector goes into service at once
        std::optional<TWebOptions> Web = std::nullopt; // the command line's web view
    };

    explicit TProgram(Options options);
    TProgram()
        : TProgram(Options{})
    {
    }

    // Shows the main window; start-up follows its first showing.
    void Show();
    // A handler failed with what: the program says so, keeps what it can and is to end.
    void Fail(const QString& what);
    // 0; 1 when the configuration could not be saved at the end; 2 after a failure.
    int ExitCode() const { return m_exitCode; }

    // Made in this order: the collector's parts first, the windows work on them.
    TRunningOrder Service;
    TDaten& Daten;
    TCollector& Collector;
    TWebView& WebView;
    TMainForm MainForm;
    TFormEinstellungen FormEinstellungen;
    TFormProtokoll FormProtokoll;
    TFormFilter FormFilter;
    TFormUsage FormUsage;
    TFormAlerts FormAlerts;
    std::unique_ptr<TFormStart> FormStart;

private:
    void BringIntoService();
    bool CheckLibraries();
    void Close();

    const std::optional<TWebOptions> m_web;
    bool m_closing = false;
    int m_exitCode = 0;
};
