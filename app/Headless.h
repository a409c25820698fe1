// The program without a window: the collector and its web view as a service. It needs no
// display; SIGTERM, SIGINT and SIGHUP end it as they close the window otherwise, and what
// the error line would show goes to standard error.
#pragma once

#include "app/CommandLine.h"
#include "app/RunningOrder.h"

class THeadlessProgram : public QObject {
    Q_OBJECT
public:
    explicit THeadlessProgram(const TCommandLine& commandLine);

    // Brings the collector into service and runs until it is told to end: 0; 1 when it
    // could not start (a library missing, the web view unable to listen as told) or could
    // not save its file at the end.
    int Run();
    // Ends the run (a signal).
    void Close();
    // A handler failed with what: says so and keeps what it can; the run is to end.
    void Fail(const QString& what);

    TRunningOrder Service;
    TDaten& Daten;
    TCollector& Collector;

private:
    const TCommandLine m_commandLine;
    int m_exitCode = 0;
    bool m_closing = false;
    QString m_lastError; // the error line as last printed
};
