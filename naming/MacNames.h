// Naming hosts and wireless clients from a MAC-name list: lines of a MAC, "||" and a name.
// A line names every row whose MAC (ASCII letters upper-cased) it contains anywhere (its
// own letters upper-cased too); the name is the text after its first "||", as written.
// When several lines name a row, the last one wins. Rows are never added, removed or
// un-named; a line without "||" names nothing.
#pragma once

#include "core/Tables.h"

#include <QByteArray>
#include <QList>

// The lines of a list; they end with CR LF, LF or CR.
QList<QByteArray> ListLines(const QByteArray& text);

// A copy with the ASCII letters a to z upper-cased, nothing else changed.
QByteArray AsciiUpper(QByteArrayView text);

// Names the hosts and clients of the tables from the lines. Each line is looked at once,
// whatever the number of rows: with an index of the rows' MACs.
void ApplyMacNames(TTables& tables, const QList<QByteArray>& lines);
