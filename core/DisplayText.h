// How table texts (8-bit, byte-exact) are shown.
#pragma once

#include <QByteArrayView>
#include <QString>

// UTF-8 when the bytes are valid UTF-8 (as most lists are today), otherwise each byte as
// its Latin-1 letter, for texts from older 8-bit code pages.
QString DisplayText(QByteArrayView bytes);
