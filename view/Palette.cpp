// Colours applied to widgets.
#include "view/Palette.h"

#include <QWidget>

void Palette::Colourise(QWidget* widget, QPalette::ColorRole role, const QColor& colour)
{
    // Only the one role is changed; the widget's other palette colours stay.
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}
