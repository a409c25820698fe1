// What the main window's error line says.
#include "service/ErrorLine.h"

#include <QStringList>
#include <algorithm>

void TErrorLine::Show(const QString& text)
{
    m_passing = text;
    emit Changed(Text());
}

// Each condition is held at most once. An empty text for one not held, or the same text again,
// changes nothing and emits nothing. A new condition goes at the end, so the conditions keep the
// order they began in.
void TErrorLine::SetCondition(TCondition condition, const QString& text)
{
    const auto held = std::find_if(m_conditions.begin(), m_conditions.end(),
                                   [&](const auto& entry) { return entry.first == condition; });
    if (held == m_conditions.end()) {
        if (text.isEmpty())
            return;
        m_conditions.emplace_back(condition, text);
    } else if (text.isEmpty()) {
        m_conditions.erase(held);
    } else if (held->second != text) {
        held->second = text;
    } else {
        return;
    }
    emit Changed(Text());
}

void TErrorLine::Clear()
{
    // With no passing text there is no Changed(), so the periodic clearing is silent while only
    // conditions show.
    if (m_passing.isEmpty())
        return;
    m_passing.clear();
    emit Changed(Text());
}

QString TErrorLine::Text() const
{
    QStringList lines;
    // The passing text comes first, then the conditions; with neither, the text is empty.
    if (!m_passing.isEmpty())
        lines << m_passing;
    for (const auto& [condition, text] : m_conditions)
        lines << text;
    return lines.join(QLatin1Char('\n'));
}

QString TErrorLine::ConditionText(TCondition condition) const
{
    for (const auto& [held, text] : m_conditions) {
        if (held == condition)
            return text;
    }
    return {};
}
