// The configuration file "tarvik.cfg": plain lines, scrambled by position.
#pragma once

#include "core/WholeFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// Key of the byte at 1-based position p: (p x kScrambleMultiplier) mod kScrambleModulus.
// Every key is below 32 and neither 7 nor 10, so printable bytes stay printable, bytes
// above 127 stay above 127, and a line feed never becomes a carriage return or a NUL:
// the scrambled text survives the line-based file byte for byte.
constexpr int kScrambleMultiplier = 4;
constexpr int kScrambleModulus = 32;

// XORs every byte with its position's key; applying it twice gives back the text.
QByteArray ScrambleText(QByteArray text);

// A file of the configuration is refused above this size: the tables, full and with every
// field at its longest, make about 40 MB.
constexpr qint64 kConfigLimit = 64 * 1024 * 1024;

// The lines of a text, one at a time, without cutting it up first: lines end at carriage
// returns, line feeds and CR LF pairs; a final break gives no extra line.
class TLineCursor {
public:
    explicit TLineCursor(const QByteArray& text);
    // Whether count more lines follow.
    bool Has(int count) const;
    // The next line, or nothing at the end.
    std::optional<QByteArray> Next();

private:
    qsizetype EndOfLine(qsizetype from) const;
    qsizetype StartOfNext(qsizetype end) const;

    const QByteArray& m_text;
    qsizetype m_next = 0;
};

// Every line of a text (see TLineCursor).
QList<QByteArray> SplitConfigLines(const QByteArray& text);

// The plain text of a file's bytes: its lines joined by single line feeds, unscrambled.
QByteArray PlainConfigText(const QByteArray& file);
// The bytes of the file for a plain text: scrambled, every line followed by CR LF.
QByteArray ConfigFileBytes(const QByteArray& plain);

// The plain form of one value: control bytes (a tab, a line break) cannot be carried by
// the line structure and are written as spaces.
QByteArray ConfigValue(const QByteArray& value);

// A stored value that could not be read as what its field holds (a hand-edited file): the
// row keeps 0 (or no address) in its place.
struct TUnreadValue {
    QByteArray Row;   // "host 3" (counting from 1)
    QByteArray Field; // "HostDownBytes"
    QByteArray Text;  // what the file held

    bool operator==(const TUnreadValue&) const = default;
};

// How reading the configuration file went.
struct TConfigRead {
    // Missing: everything keeps its default; Read: every line was read; Damaged: reading
    // stopped early, what was read is in use; NotAFile: moved aside, never read.
    TReadOutcome Outcome = TReadOutcome::Missing;
    // Values that could not be read, in the file's order; the file was read on past them.
    std::vector<TUnreadValue> Unread;
    // For a damaged file or one with unread values, where its original bytes are kept (never
    // over an earlier copy); empty when they could not be kept.
    QString KeptAs;
    QString NotAFileKind; // for NotAFile: what stood there ("a pipe")

    bool KeptAside() const
    {
        return Outcome != TReadOutcome::Missing &&
               (Outcome != TReadOutcome::Read || !Unread.empty());
    }
};
