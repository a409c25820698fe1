// A small writer of JSON text.
#include "web/JsonText.h"

#include <cmath>

// Writes the separator this bracket needs as a value, then marks the new level as empty so that
// its first member gets no comma.
TJsonText& TJsonText::Open(char bracket)
{
    Separate();
    m_text.append(bracket);
    m_first = true;
    return *this;
}

// Writes no separator. Clearing m_first means that whatever follows the closed object or array in
// its parent is preceded by a comma.
TJsonText& TJsonText::Close(char bracket)
{
    m_text.append(bracket);
    m_first = false;
    return *this;
}

// Every key and value passes here. A value right after its key takes no comma and clears the key
// mark. Any other item gets a comma unless it is the first of its level.
void TJsonText::Separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_first)
        m_text.append(',');
    m_first = false;
}

TJsonText& TJsonText::Key(const char* name)
{
    return Key(QString::fromLatin1(name));
}

TJsonText& TJsonText::Key(const QString& name)
{
    Separate();
    Escaped(name);
    m_text.append(':');
    m_afterKey = true;
    return *this;
}

TJsonText& TJsonText::String(const QString& text)
{
    Separate();
    Escaped(text);
    return *this;
}

TJsonText& TJsonText::Number(double value)
{
    Separate();
    // Seventeen significant digits read back as the same double. JSON has no NaN or infinity, so
    // those become null.
    if (std::isfinite(value))
        m_text.append(QByteArray::number(value, 'g', 17));
    else
        m_text.append("null");
    return *this;
}

TJsonText& TJsonText::Integer(qint64 value)
{
    Separate();
    m_text.append(QByteArray::number(value));
    return *this;
}

TJsonText& TJsonText::Bool(bool value)
{
    Separate();
    m_text.append(value ? "true" : "false");
    return *this;
}

TJsonText& TJsonText::Null()
{
    Separate();
    m_text.append("null");
    return *this;
}

TJsonText& TJsonText::Colour(quint32 rgb)
{
    Separate();
    m_text.append("\"#");
    // Only the low 24 bits count, padded to six digits: for example, 0x00FF00 gives "ff00" and
    // then "00ff00".
    m_text.append(QByteArray::number(rgb & 0xFFFFFF, 16).rightJustified(6, '0'));
    m_text.append('"');
    return *this;
}

void TJsonText::Escaped(const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    m_text.append('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool plain =
            u >= 0x20 && u < 0x7F && u != '"' && u != '\\' && u != '<' && u != '>' && u != '&';
        if (plain) {
            m_text.append(char(u));
        } else if (u >= 0x80 && !c.isSurrogate() && u != 0x2028 && u != 0x2029) {
            m_text.append(QString(c).toUtf8());
        } else {
            // Control characters, quotes, markup and surrogate halves as \u escapes: a lone
            // half stays as it came instead of breaking the text.
            const char escape[] = {
                '\\',       'u', hex[(u >> 12) & 15], hex[(u >> 8) & 15], hex[(u >> 4) & 15],
                hex[u & 15]};
            m_text.append(escape, sizeof escape);
        }
    }
    m_text.append('"');
}
