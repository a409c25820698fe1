// The program without a window.
#include "app/Headless.h"

#include "export/LibraryCheck.h"

#include <QCoreApplication>
#include <cstdio>

// Daten and Collector are references into Service, which the class declares before them. Service
// is therefore constructed first, and the references bind to members that already exist.
THeadlessProgram::THeadlessProgram(const TCommandLine& commandLine)
    : Daten(Service.Daten)
    , Collector(Service.Collector)
    , m_commandLine(commandLine)
{
    // The error line's texts, for the service's log.
    connect(&Collector.ErrorLine(), &TErrorLine::Changed, this, [this](const QString& text) {
        // Only a change to a non-empty text is printed. A cleared line prints nothing, and the
        // same text reported again is not repeated in the log.
        if (text.isEmpty() || text == m_lastError)
            return;
        m_lastError = text;
        std::fprintf(stderr, "Tarvik Collector: %s\n", qPrintable(text));
    });
}

int THeadlessProgram::Run()
{
    // Both libraries are checked before the service is touched, so a missing one ends the run with
    // 1.
    if (!MySqlClientLibraryPresent() || !MySqlDriverPresent()) {
        std::fprintf(stderr, "Tarvik Collector cannot start: the MySQL client library or Qt's "
                             "QMYSQL driver is missing\n");
        return 1;
    }
    Collector.AddWebhooks(m_commandLine.Webhooks);
    Collector.AddRemoteDbs(m_commandLine.RemoteDbs);
    Service.BeginIntake();
    const QString webError = Service.EnterService(m_commandLine.Web);
    // A web error stops the start only when --http asked for the web view. When the settings ask
    // for it, the service runs on without it.
    if (m_commandLine.Web && !webError.isEmpty()) {
        // Asked for on the command line: a service that cannot be looked at is no start.
        std::fprintf(stderr, "Tarvik Collector cannot start: %s\n", qPrintable(webError));
        Service.Stop();
        return 1;
    }
    QCoreApplication::exec();
    return m_exitCode;
}

void THeadlessProgram::Close()
{
    if (m_closing)
        return;
    m_closing = true;
    // A Stop that fails turns the exit code into 1, which Run returns once exec() ends.
    if (!Service.Stop())
        m_exitCode = 1;
    QCoreApplication::quit();
}

void THeadlessProgram::Fail(const QString& what)
{
    qCritical("Tarvik Collector stopped after an error: %s", qPrintable(what));
    m_exitCode = 2;
    // Setting m_closing keeps a later Close from stopping the service again or overwriting the
    // exit code 2.
    m_closing = true;
    Service.StopAfterFailure();
}
