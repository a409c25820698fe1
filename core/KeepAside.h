// A file the program could not read whole is kept aside under a name of its own before
// anything can replace it: path.damaged, or path.damaged.1, .2, ... (never over an earlier
// one).
#pragma once

#include <QString>

// Keeps the file's bytes aside; the name it is kept under, or "" when it could not be kept.
QString KeepAside(const QString& path);
