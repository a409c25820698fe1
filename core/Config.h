// The configuration file "tarvik.cfg": plain lines, scrambled by position.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Key of the byte at 1-based position p: (p x kScrambleMultiplier) mod kScrambleModulus.
// Every key is below 32 and neither 7 nor 10, so printable bytes stay printable, bytes
// above 127 stay above 127, and a line feed never becomes a carriage return or a NUL:
// the scrambled text survives the line-based file byte for byte.
constexpr int kScrambleMultiplier = 4;
constexpr int kScrambleModulus = 32;

// XORs every byte with its position's key; applying it twice gives back the text.
QByteArray ScrambleText(QByteArray text);

// Splits at carriage returns, line feeds and CR LF pairs; a final break gives no extra line.
QList<QByteArray> SplitConfigLines(const QByteArray& text);

// The plain form of one value: control bytes (a tab, a line break) cannot be carried by
// the line structure and are written as spaces.
QByteArray ConfigValue(const QByteArray& value);

// How reading the configuration file went.
struct TConfigRead {
    enum Result {
        Missing, // no file: everything keeps its default
        Whole,   // every value was read
        Damaged, // reading stopped early: what was read is in use
    };
    Result Outcome = Missing;
    // For a damaged file, where its original bytes are kept (never over an earlier copy);
    // empty when they could not be kept.
    QString KeptAs;
};
