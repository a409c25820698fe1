// A small read-only status box that shows the newest lines at most ten times a second, so
// that a stream of datagrams does not spend the event loop on making and laying out text.
#pragma once

#include <QPlainTextEdit>
#include <QTimer>
#include <functional>

class TStatusBox : public QPlainTextEdit {
    Q_OBJECT
public:
    using LinesSource = std::function<QStringList()>;

    // lines gives what to show; it is asked only when the box is about to show it.
    explicit TStatusBox(LinesSource lines, QWidget* parent = nullptr);

    // What lines gives has changed: shown now, or within 100 ms of the last showing.
    void Changed();

private:
    void ShowPending();

    LinesSource m_lines;
    QTimer m_throttle;
    bool m_pending = false;
};
