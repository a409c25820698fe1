// Numbers read from text where text comes in: the configuration file, the dialogs' fields,
// the signal strengths of station reports. Inside, the tables hold numbers.
#pragma once

#include <QByteArrayView>
#include <optional>

// A counter text: an optional sign and decimal digits that fit a signed 64-bit integer.
// Nothing for any other text (empty, blanks, letters, overflow).
std::optional<qint64> ParseCounter(QByteArrayView text);

// A signed 32-bit decimal integer (an optional sign and digits), or nothing.
std::optional<qint32> ParseInt32(QByteArrayView text);

// A finite decimal number ("0.5", "1200", "1e3"), or nothing.
std::optional<double> ParseNumber(QByteArrayView text);
