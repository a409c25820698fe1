// Colours applied to widgets.
#pragma once

#include "present/Colours.h"

#include <QColor>
#include <QPalette>

class QWidget;

namespace Palette {
inline QColor Of(Rgb rgb)
{
    return QColor::fromRgb(QRgb(rgb));
}
void Colourise(QWidget* widget, QPalette::ColorRole role, const QColor& colour);
} // namespace Palette
