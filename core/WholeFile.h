// Writing a file of the program's state: all of it or nothing, readable by its owner only.
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path by bytes in one step (a new file, then a rename), so that a
// crash or a full disk never leaves it cut off; only its owner may read it, as it holds
// passwords and what users did. On failure the old file stays, and whyNot, when given,
// takes the reason ("No space left on device").
[[nodiscard]] bool WriteWholeFile(const QString& path, const QByteArray& bytes,
                                  QString* whyNot = nullptr);
