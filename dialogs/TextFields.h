// The settings and lists hold 8-bit texts; the dialogs' fields show them as text. A text
// left as it was shown gives back the bytes it came from, so that a Latin-1 name survives
// a "Save"; an edited text is stored as UTF-8.
#pragma once

#include "core/DisplayText.h"

#include <QByteArray>
#include <QString>

inline QByteArray BytesOf(const QString& shown, const QByteArray& before)
{
    return shown == DisplayText(before) ? before : shown.toUtf8();
}
