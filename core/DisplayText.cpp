// How table texts (8-bit, byte-exact) are shown.
#include "core/DisplayText.h"

#include <QStringDecoder>

QString DisplayText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}
