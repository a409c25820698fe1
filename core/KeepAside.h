// A file the program could not read whole is kept aside under a name of its own before
// anything can replace it: path.damaged, or path.damaged.1, .2, ... (never over an earlier
// one). What stands at a file's place but is no regular file (a pipe, a device, a link to
// one) is moved aside the same way, to path.notafile.
#pragma once

#include <QString>

// Keeps the file's bytes aside; the name it is kept under, or "" when it could not be kept.
QString KeepAside(const QString& path);
// Moves what stands at path aside, without opening it; the name it has now, or "".
QString MoveAside(const QString& path);
// The same under path + suffix (or with .1, .2, ... after it).
QString MoveAside(const QString& path, const QString& suffix);
