// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal, so that the program closes its window
// (and saves its configuration) when it is stopped from a terminal, when its terminal is
// closed, at log-out or at shutdown.
#pragma once

#include <QObject>
#include <QSocketNotifier>

class TSignalCloser : public QObject {
    Q_OBJECT
public:
    explicit TSignalCloser(QObject* parent = nullptr);

signals:
    void CloseRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};
