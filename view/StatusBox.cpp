// A small read-only status box that shows the newest lines at most ten times a second.
#include "view/StatusBox.h"

TStatusBox::TStatusBox(LinesSource lines, QWidget* parent)
    : QPlainTextEdit(parent)
    , m_lines(std::move(lines))
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(100);
    connect(&m_throttle, &QTimer::timeout, this, &TStatusBox::ShowPending);
}

void TStatusBox::Changed()
{
    m_pending = true;
    if (!m_throttle.isActive())
        ShowPending();
}

void TStatusBox::ShowPending()
{
    if (!m_pending)
        return;
    setPlainText(m_lines().join(QLatin1Char('\n')));
    m_pending = false;
    m_throttle.start();
}
