// A file the program could not read whole is kept aside under a name of its own.
#include "core/KeepAside.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {
// The first of path + suffix, then with .1, .2, ... that does not exist yet (a dangling
// link counts as existing).
QString FreeName(const QString& path, const QString& suffix)
{
    const QString base = path + suffix;
    const auto taken = [](const QString& name) {
        return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
    };
    QString name = base;
    for (int n = 1; taken(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}
} // namespace

QString KeepAside(const QString& path)
{
    const QString name = FreeName(path, QStringLiteral(".damaged"));
    if (QFile::copy(path, name) || QFile::rename(path, name))
        return name;
    return QString();
}

QString MoveAside(const QString& path)
{
    return MoveAside(path, QStringLiteral(".notafile"));
}

QString MoveAside(const QString& path, const QString& suffix)
{
    const QString name = FreeName(path, suffix);
    // The system's rename moves a link itself, never what it names.
    return ::rename(QFile::encodeName(path).constData(), QFile::encodeName(name).constData()) == 0
               ? name
               : QString();
}
