// A small writer of JSON text, for the web view's answers: thousands of rows a second, so
// written straight into one buffer. Every string is escaped, "<", ">" and "&" included, so
// that no text from outside can end a script or a tag wherever the answer lands.
#pragma once

#include <QByteArray>
#include <QString>

class TJsonText {
public:
    TJsonText& BeginObject() { return Open('{'); }
    TJsonText& EndObject() { return Close('}'); }
    TJsonText& BeginArray() { return Open('['); }
    TJsonText& EndArray() { return Close(']'); }
    // An object's member name; its value follows.
    TJsonText& Key(const char* name);
    TJsonText& Key(const QString& name);
    TJsonText& String(const QString& text);
    TJsonText& Number(double value);
    TJsonText& Integer(qint64 value);
    TJsonText& Bool(bool value);
    TJsonText& Null();
    // A colour 0xRRGGBB as "#rrggbb".
    TJsonText& Colour(quint32 rgb);

    const QByteArray& Text() const { return m_text; }

private:
    TJsonText& Open(char bracket);
    TJsonText& Close(char bracket);
    void Separate();
    void Escaped(const QString& text);

    QByteArray m_text;
    bool m_first = true; // nothing written yet in the current object or array
    bool m_afterKey = false;
};
