// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal, so that the program closes its window
// (and saves its configuration) when it is stopped from a terminal, when its terminal is
// closed, at log-out or at shutdown.
#pragma once

#include <QObject>
#include <QSocketNotifier>

// Catches the signals from now on, before anything else is made: a signal that comes while
// the program starts waits until a TSignalCloser takes it, instead of ending the program
// before it has saved anything. Also takes signals a parent left blocked. Call once, first.
void CatchTerminationSignals();

class TSignalCloser : public QObject {
    Q_OBJECT
public:
    // Emits CloseRequested() for every signal caught, also those caught before it was made.
    explicit TSignalCloser(QObject* parent = nullptr);

signals:
    void CloseRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};
