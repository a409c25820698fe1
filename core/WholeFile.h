// Writing a file of the program's state: all of it or nothing, readable by its owner only;
// reading it back: a regular file only, bounded.
#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at path by bytes in one step (a new file, then a rename), so that a
// crash or a full disk never leaves it cut off; only its owner may read it, as it holds
// passwords and what users did. A link that stands at path is moved aside first
// (core/KeepAside.h), never written through. On failure the old
// file stays, and whyNot, when given, takes the reason ("No space left on device").
[[nodiscard]] bool WriteWholeFile(const QString& path, const QByteArray& bytes,
                                  QString* whyNot = nullptr);

struct TStateFileRead {
    enum Result {
        Missing,    // no file
        Read,       // Bytes holds it whole
        NotAFile,   // a pipe, a device, a folder...: never read, it could hold the program
                    // up or feed it without end; Why names what it is
        TooLong,    // longer than the limit: not read
        Unreadable, // Why says why
    };
    Result Outcome = Missing;
    QByteArray Bytes;
    QString Why;
};
// Reads a file of the program's state when it is a regular file of at most limit bytes. A
// link is no such file (NotAFile: it could name anything, a device or another user's file):
// only with followLinks, for files the user names (a password file), is it followed.
TStateFileRead ReadStateFile(const QString& path, qint64 limit, bool followLinks = false);
