// Decimal counters: signed 64-bit integers held as their decimal text.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

// Parses a counter text: an optional sign and decimal digits that fit a signed 64-bit
// integer. Nothing for any other text (empty, blanks, letters, overflow).
std::optional<qint64> ParseCounter(QByteArrayView text);

// Writes the decimal text of value into counter, reusing its storage where it can.
void WriteCounter(QByteArray& counter, qint64 value);

// counter += amount. Returns false, leaving counter unchanged, when its text is not a
// counter or the sum would not fit.
[[nodiscard]] bool AddToCounter(QByteArray& counter, qint64 amount);

// Copies bytes into target, reusing its storage where it can (no allocation on the
// per-record path once the entry has grown to its size).
void AssignText(QByteArray& target, QByteArrayView text);
