// Cutting a station datagram's 8-bit text into fields.
#include "intake/StationFields.h"

namespace {
// NUL is not a blank, since the text has already been cut at its first NUL; spaces have become
// commas by the time fields are read.
bool IsBlank(char c)
{
    return c >= 1 && c <= 32;
}

// A quoted field from the opening quote at p to its closing quote; p ends after it.
QByteArray QuotedField(const QByteArray& text, qsizetype& p)
{
    QByteArray field;
    // Steps past the opening quote; a field without a closing quote runs to the end of the text.
    ++p;
    while (p < text.size()) {
        if (text[p] == '"') {
            // A doubled quote stands for one quote and does not close the field.
            if (p + 1 < text.size() && text[p + 1] == '"') {
                field.append('"');
                p += 2;
                continue;
            }
            ++p;
            break;
        }
        field.append(text[p++]);
    }
    return field;
}

QByteArray PlainField(const QByteArray& text, qsizetype& p)
{
    const qsizetype start = p;
    while (p < text.size() && text[p] != ',' && !IsBlank(text[p]))
        ++p;
    return text.mid(start, p - start);
}

void SkipBlanks(const QByteArray& text, qsizetype& p)
{
    while (p < text.size() && IsBlank(text[p]))
        ++p;
}
} // namespace

QList<QByteArray> SplitStationFields(QByteArray text)
{
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0)
        text.truncate(nul);
    text.replace(' ', ',');
    // Each pass roughly halves a run of commas: 32 becomes 16, 8, 4, 2, 1 after five passes, while
    // 33 still leaves two commas and so an empty field.
    for (int pass = 0; pass < 5; ++pass)
        text.replace(",,", ",");
    if (text.startsWith(','))
        text.remove(0, 1);

    QList<QByteArray> fields;
    qsizetype p = 0;
    SkipBlanks(text, p);
    while (p < text.size()) {
        // A quote opens a quoted field only at a field's start; inside a plain field it is kept as
        // text.
        fields.append(text[p] == '"' ? QuotedField(text, p) : PlainField(text, p));
        SkipBlanks(text, p);
        if (p < text.size() && text[p] == ',') {
            // Only a comma that ends the text adds an empty field here; an empty field between two
            // commas comes from PlainField returning nothing.
            if (p + 1 == text.size())
                fields.append(QByteArray());
            ++p;
            SkipBlanks(text, p);
        }
    }
    return fields;
}
