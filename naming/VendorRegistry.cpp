// The IEEE OUI registry the program carries.
#include "naming/VendorRegistry.h"

#include <QFile>

static void InitVendorResource()
{
    Q_INIT_RESOURCE(vendors); // the list is compiled into a static library
}

QList<QByteArray> RegistryVendorLines()
{
    InitVendorResource();
    QFile list(QStringLiteral(":/naming/oui.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = list.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}
