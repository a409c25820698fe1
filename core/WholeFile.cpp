// Writing a file of the program's state: all of it or nothing, readable by its owner only.
#include "core/WholeFile.h"

#include "core/KeepAside.h"

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The reason of the step that failed. The file's own text says "Unknown error" for a full
// disk; the system's error number, read right after the step, names it.
bool Failed(const QSaveFile& file, int error, QString* whyNot)
{
    if (whyNot)
        *whyNot = error != 0 ? qt_error_string(error) : file.errorString();
    return false;
}

QString KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return QStringLiteral("a pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("no regular file");
}

// Closes the descriptor when it goes.
struct Descriptor {
    int Fd;
    ~Descriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};
} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* whyNot)
{
    // A link at the file's place is moved aside: the save would write to what it names.
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISLNK(status.st_mode) &&
        MoveAside(path).isEmpty()) {
        if (whyNot)
            *whyNot = QStringLiteral("a link stands at its place and cannot be moved aside");
        return false;
    }
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failed(file, errno, whyNot);
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Failed(file, errno, whyNot);
    errno = 0;
    if (file.write(bytes) != bytes.size())
        return Failed(file, errno, whyNot);
    errno = 0;
    if (!file.commit())
        return Failed(file, errno, whyNot);
    return true;
}

TStateFileRead ReadStateFile(const QString& path, qint64 limit, bool followLinks)
{
    TStateFileRead read;
    // Not blocking: opening a pipe without a writer would wait for one.
    const Descriptor file{
        ::open(QFile::encodeName(path).constData(),
               O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW))};
    if (file.Fd < 0 && errno == ELOOP && !followLinks) {
        read.Outcome = TReadOutcome::NotAFile;
        read.Why = QStringLiteral("a link");
        return read;
    }
    if (file.Fd < 0) {
        read.Outcome = errno == ENOENT ? TReadOutcome::Missing : TReadOutcome::Unreadable;
        read.Why = qt_error_string(errno);
        return read;
    }
    struct stat status = {};
    if (::fstat(file.Fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        read.Outcome = TReadOutcome::NotAFile;
        read.Why = KindOf(status.st_mode);
        return read;
    }
    // Read to one byte past the limit: a file that grows meanwhile is still bounded.
    read.Bytes.resize(qsizetype(std::min<qint64>(status.st_size, limit) + 1));
    qsizetype have = 0;
    while (have < read.Bytes.size()) {
        const ssize_t got =
            ::read(file.Fd, read.Bytes.data() + have, size_t(read.Bytes.size() - have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            read.Outcome = TReadOutcome::Unreadable;
            read.Why = qt_error_string(errno);
            read.Bytes.clear();
            return read;
        }
        if (got == 0)
            break;
        have += got;
        if (have == read.Bytes.size() && have <= limit) // it grew: read on, bounded
            read.Bytes.resize(std::min<qsizetype>(have * 2, qsizetype(limit) + 1));
    }
    if (have > limit) {
        read.Outcome = TReadOutcome::TooLong;
        read.Bytes.clear();
        return read;
    }
    read.Bytes.truncate(have);
    read.Outcome = TReadOutcome::Read;
    return read;
}
