// Naming hosts and wireless clients from a MAC-name list: lines of a MAC, "||" and a name.
// A line names every row whose MAC (ASCII letters upper-cased) it contains anywhere (its
// own letters upper-cased too); the name is the text after its first "||", as written, up to
// 255 bytes. When several lines name a row, the last one wins. Rows are never added,
// removed or un-named; a line without "||" names nothing. Only MACs as routers write them
// (six pairs of hexadecimal digits joined by colons) take part: a row whose "MAC" is any
// other text is never named, so a report cannot make every line match it.
//
// The list is matched outside the data module's lock, against the MACs read under it, and
// the names found are written under it in one short step.
#pragma once

#include "core/Tables.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>

// The lines of a list; they end with CR LF, LF or CR.
QList<QByteArray> ListLines(const QByteArray& text);

// A copy with the ASCII letters a to z upper-cased, nothing else changed.
QByteArray AsciiUpper(QByteArrayView text);

// Six pairs of hexadecimal digits joined by colons ("00:1b:63:AA:BB:CC").
bool IsMacShaped(QByteArrayView text);

// The longest name a line gives, in bytes, as every field a table keeps.
constexpr qsizetype kNameMax = 255;

// By upper-cased MAC, the name a list gives it.
using TMacNames = QHash<QByteArray, QByteArray>;

// The MACs of the hosts and clients that a list can name, upper-cased; copies the caller
// owns.
QSet<QByteArray> MacsToName(const TTables& tables);

// For each of the MACs, the name of the last line that contains it. Each line is looked at
// once, at a cost that grows with its length only.
TMacNames NamesInList(const QList<QByteArray>& lines, const QSet<QByteArray>& macs);

// Writes the names into every host and client row whose MAC they name.
void ApplyMacNames(TTables& tables, const TMacNames& names);
