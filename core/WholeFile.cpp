// Writing a file of the program's state: all of it or nothing, readable by its owner only.
#include "core/WholeFile.h"

#include <QSaveFile>
#include <cerrno>

namespace {
// The reason of the step that failed. The file's own text says "Unknown error" for a full
// disk; the system's error number, read right after the step, names it.
bool Failed(const QSaveFile& file, int error, QString* whyNot)
{
    if (whyNot)
        *whyNot = error != 0 ? qt_error_string(error) : file.errorString();
    return false;
}
} // namespace

bool WriteWholeFile(const QString& path, const QByteArray& bytes, QString* whyNot)
{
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
