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

// How reading a file of the program's state went: the file itself, the configuration and
// the export's queue each say it in these words.
enum class TReadOutcome {
    Missing,    // no file
    Read,       // read whole
    Damaged,    // not readable whole: what was read is in use, the file is kept aside
    NotAFile,   // a pipe, a device, a folder, a link: moved aside, never read; it could
                // hold the program up, feed it without end, or name another file
    TooLong,    // longer than its bound: not read
    Unreadable, // the system refused
};

struct TStateFileRead {
    TReadOutcome Outcome = TReadOutcome::Missing;
    QByteArray Bytes; // with Read, the file whole
    QString Why;      // with NotAFile, what stands there; with Unreadable, the system's reason
};
// Reads a file of the program's state when it is a regular file of at most limit bytes. A
// link is no such file (NotAFile: it could name anything, a device or another user's file):
// only with followLinks, for files the user names (a password file), is it followed.
TStateFileRead ReadStateFile(const QString& path, qint64 limit, bool followLinks = false);
