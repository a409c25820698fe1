// Numbers held as decimal text: counters (signed 64-bit integers) and the other numbers
// the tables and the configuration file carry.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Parses a counter text: an optional sign and decimal digits that fit a signed 64-bit
// integer. Nothing for any other text (empty, blanks, letters, overflow).
std::optional<qint64> ParseCounter(QByteArrayView text);

// A signed 32-bit decimal integer (an optional sign and digits), or nothing.
std::optional<qint32> ParseInt32(QByteArrayView text);

// A finite decimal number ("0.5", "1200", "1e3"), or nothing.
std::optional<double> ParseNumber(QByteArrayView text);

// Writes the decimal text of value into counter, reusing its storage where it can.
void WriteCounter(QByteArray& counter, qint64 value);

// counter += amount. Returns false, leaving counter unchanged, when its text is not a
// counter or the sum would not fit.
[[nodiscard]] bool AddToCounter(QByteArray& counter, qint64 amount);

// Copies bytes into target, reusing its storage where it can (no allocation on the
// per-record path once the entry has grown to its size).
void AssignText(QByteArray& target, QByteArrayView text);
