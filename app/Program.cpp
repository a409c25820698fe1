// The program: its parts in their order, start-up and shutdown.
#include "app/Program.h"

#include "core/DisplayText.h"
#include "export/LibraryCheck.h"

#include <QApplication>
#include <QMessageBox>

// Members are initialized in their declaration order in TProgram, so Service exists before the
// references into it and before the windows that use Daten and Collector; the splash window is
// made only when Options::Splash is set.
TProgram::TProgram(Options options)
    : Service(*options.Tickers)
    , Daten(Service.Daten)
    , Collector(Service.Collector)
    , WebView(Service.WebView)
    , MainForm(Daten, Collector, *options.Tickers)
    , FormEinstellungen(Daten, &MainForm)
    , FormProtokoll(Daten, *options.Tickers)
    , FormFilter(Daten, &MainForm)
    , FormUsage(Collector, &MainForm)
    , FormAlerts(Collector, &MainForm)
    , FormStart(options.Splash ? std::make_unique<TFormStart>(DisplayText(TDaten::VersionText),
                                                              *options.Tickers)
                               : nullptr)
    , m_web(options.Web)
{
    MainForm.SetWindows({&FormEinstellungen, &FormProtokoll, &FormFilter, &FormUsage, &FormAlerts});
    // The collector starts only after the main window's first showing, through FirstShown; Closed
    // leads to Close, which stops it.
    connect(&MainForm, &TMainForm::FirstShown, this, &TProgram::BringIntoService);
    connect(&MainForm, &TMainForm::Closed, this, &TProgram::Close);
}

void TProgram::Show()
{
    MainForm.show();
}

bool TProgram::CheckLibraries()
{
    bool complete = true;
    // Both checks always run, so the result is false if either library is absent.
    const auto require = [&](bool present, const QString& message) {
        if (present)
            return;
        // Once the end is requested, a further message closes at once.
        if (complete)
            QMessageBox::critical(&MainForm, TMainForm::Caption, message);
        complete = false;
    };
    require(MySqlClientLibraryPresent(), QStringLiteral("libmySQL.dll needed!"));
    require(MySqlDriverPresent(), QStringLiteral("dbexpmysql.dll needed!"));
    return complete;
}

void TProgram::BringIntoService()
{
    if (!CheckLibraries()) {
        // The program ends without handling a datagram and without writing its file.
        m_closing = true;
        // m_closing is set before leaving, so a later Close from the window returns at once
        // instead of stopping a Service whose intake never began.
        QCoreApplication::exit(0);
        return;
    }
    Service.BeginIntake();
    // exec runs a nested event loop while the intake already works; a Close or Fail during it sets
    // m_closing, which is checked right after.
    if (FormStart)
        FormStart->exec();
    if (m_closing) // stopped while the splash window showed
        return;
    Service.EnterService(m_web);
}

void TProgram::Close()
{
    // A second request, such as the close box after a signal, returns here, so this path calls
    // Stop at most once.
    if (m_closing)
        return;
    m_closing = true;
    // Stop returns false when the configuration could not be saved, which gives exit code 1.
    if (!Service.Stop())
        m_exitCode = 1;
    FormProtokoll.close();
    FormUsage.close();
    FormAlerts.close();
    QCoreApplication::quit();
}

void TProgram::Fail(const QString& what)
{
    qCritical("Tarvik Collector stopped after an error: %s", qPrintable(what));
    // The code 2 is set even when closing has already begun, so a failure during shutdown still
    // ends with 2, while the stop itself runs only once.
    m_exitCode = 2;
    if (m_closing)
        return;
    m_closing = true;
    Service.StopAfterFailure();
}
