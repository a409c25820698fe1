// Number texts of the main window: 1 kB = 1024 bytes, 1 MB = 1,048,576 bytes.
#include "present/NumberTexts.h"

QString MbFigure(double bytes)
{
    return QString::number(bytes / 1048576.0, 'f', 3);
}

QString MbText(double bytes)
{
    return MbFigure(bytes) + QStringLiteral(" MB");
}

QString KbText(double bytes)
{
    return QString::number(bytes / 1024.0, 'f', 3) + QStringLiteral(" kB");
}

QString WholeMbLabel(qint64 bytes)
{
    return QString::number(double(bytes / 1048576), 'f', 2);
}
