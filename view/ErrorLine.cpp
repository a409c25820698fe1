// The main window's error line.
#include "view/ErrorLine.h"

#include <algorithm>

TErrorLine::TErrorLine(QWidget* parent)
    : QLabel(parent)
{
    // Several reasons at once must all be readable, whatever the window's width.
    setWordWrap(true);
}

void TErrorLine::Show(const QString& text)
{
    m_passing = text;
    ShowAll();
}

// A new key is added at the end, so conditions keep the order they began in. An empty text removes
// a held key and is ignored for an unknown one. An unchanged text returns early, without
// redrawing.
void TErrorLine::SetCondition(const QString& key, const QString& text)
{
    const auto held = std::find_if(m_conditions.begin(), m_conditions.end(),
                                   [&](const auto& condition) { return condition.first == key; });
    if (held == m_conditions.end()) {
        if (text.isEmpty())
            return;
        m_conditions.emplace_back(key, text);
    } else if (text.isEmpty()) {
        m_conditions.erase(held);
    } else if (held->second != text) {
        held->second = text;
    } else {
        return;
    }
    ShowAll();
}

void TErrorLine::Clear()
{
    m_passing.clear();
    ShowAll();
}

// The passing text comes first, then each condition, one per line; the tooltip repeats the whole
// text.
void TErrorLine::ShowAll()
{
    QStringList lines;
    if (!m_passing.isEmpty())
        lines << m_passing;
    for (const auto& [key, text] : m_conditions)
        lines << text;
    setText(lines.join(QLatin1Char('\n')));
    setToolTip(text());
}
