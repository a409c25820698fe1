// A small read-only status box that shows the newest lines at most ten times a second, so
// that a stream of datagrams does not spend the event loop on laying out text.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>

class TStatusBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TStatusBox(QWidget* parent = nullptr);

    void ShowLines(const QStringList& lines);

private:
    void ShowPending();

    QTimer m_throttle;
    QStringList m_pending;
    bool m_hasPending = false;
};
