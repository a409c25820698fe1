// A small read-only status box that shows the newest lines at most ten times a second.
#include "view/StatusBox.h"

TStatusBox::TStatusBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(100);
    connect(&m_throttle, &QTimer::timeout, this, &TStatusBox::ShowPending);
}

void TStatusBox::ShowLines(const QStringList& lines)
{
    m_pending = lines;
    m_hasPending = true;
    if (!m_throttle.isActive())
        ShowPending();
}

void TStatusBox::ShowPending()
{
    if (!m_hasPending)
        return;
    setPlainText(m_pending.join(QLatin1Char('\n')));
    m_hasPending = false;
    m_throttle.start();
}
