// A file the program could not read whole is kept aside under a name of its own.
#include "core/KeepAside.h"

#include <QFile>

namespace {
// The first of path.damaged, path.damaged.1, ... that does not exist yet.
QString FreeDamagedName(const QString& path)
{
    const QString base = path + QStringLiteral(".damaged");
    QString name = base;
    for (int n = 1; QFile::exists(name); ++n)
        name = base + QLatin1Char('.') + QString::number(n);
    return name;
}
} // namespace

QString KeepAside(const QString& path)
{
    const QString name = FreeDamagedName(path);
    if (QFile::copy(path, name) || QFile::rename(path, name))
        return name;
    return QString();
}
