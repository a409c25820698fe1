// The program without a window.
#include "app/Headless.h"

#include "export/LibraryCheck.h"

#include <QCoreApplication>
#include <cstdio>

THeadlessProgram::THeadlessProgram(const TCommandLine& commandLine)
    : Collector(Daten)
    , WebView(Daten, Collector, QStringLiteral("tarvik.history"))
    , m_commandLine(commandLine)
{
    // The error line's texts, for the service's log.
    connect(&Collector.ErrorLine(), &TErrorLine::Changed, this, [this](const QString& text) {
        if (text.isEmpty() || text == m_lastError)
            return;
        m_lastError = text;
        std::fprintf(stderr, "Tarvik Collector: %s\n", qPrintable(text));
    });
}

int THeadlessProgram::Run()
{
    if (!MySqlClientLibraryPresent() || !MySqlDriverPresent()) {
        std::fprintf(stderr, "Tarvik Collector cannot start: the MySQL client library or Qt's "
                             "QMYSQL driver is missing\n");
        return 1;
    }
    Collector.BeginIntake();
    Collector.EnterService();
    if (m_commandLine.Web) {
        const QString error = WebView.Begin(m_commandLine.Web);
        if (!error.isEmpty()) {
            // Asked for on the command line: a service that cannot be looked at is no start.
            std::fprintf(stderr, "Tarvik Collector cannot start: %s\n", qPrintable(error));
            Collector.Shutdown();
            return 1;
        }
    } else {
        WebView.Begin(std::nullopt);
    }
    QCoreApplication::exec();
    return m_exitCode;
}

void THeadlessProgram::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    WebView.Stop();
    if (!Collector.Shutdown())
        m_exitCode = 1;
    QCoreApplication::quit();
}
