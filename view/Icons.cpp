// The small pictures of the main window, painted at start-up.
#include "view/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {
// The side of every badge pixmap in pixels, the icon size the grid makes room for.
constexpr int kSize = 18;

// It paints an antialiased circle, inset 1 pixel on a transparent pixmap, with an outline darker
// than its fill. drawOn then paints over it, starting with the badge's pen and brush still set.
QPixmap Badge(const QColor& fill, const std::function<void(QPainter&)>& drawOn)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(fill.darker(140), 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(1, 1, kSize - 2, kSize - 2));
    drawOn(painter);
    return pixmap;
}
} // namespace

namespace Icons {
QPixmap Online()
{
    // The static icon is painted once on the first call and returned on later calls. A QPixmap
    // needs the GUI application, so the first call must come after it exists.
    static const QPixmap icon = Badge(QColor(40, 170, 60), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        // The tick's points are pixel positions inside the 18-pixel square.
        tick.moveTo(5, 9.5);
        tick.lineTo(8, 12.5);
        tick.lineTo(13, 6);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    });
    return icon;
}

QPixmap Offline()
{
    // The grey fill has alpha 160, which fades the badge. The pen is switched off, so the red disc
    // and white bar have no outline.
    static const QPixmap icon = Badge(QColor(200, 200, 200, 160), [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(210, 30, 30));
        p.drawEllipse(QRectF(4, 4, 10, 10));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(5.5, 8, 7, 2));
    });
    return icon;
}

QPixmap Wds()
{
    static const QPixmap icon = Badge(QColor(40, 90, 200), [](QPainter& p) {
        QFont font = p.font();
        font.setPixelSize(7);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // The text is centred over the whole badge at 7 pixels, bold.
        p.drawText(QRectF(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("WDS"));
    });
    return icon;
}

QPixmap Indicator(bool lit)
{
    // Indicator and Application are not cached, so each call paints a new pixmap.
    return Badge(lit ? QColor(60, 230, 60) : QColor(40, 70, 40), [](QPainter&) {});
}

QPixmap Application()
{
    return Badge(QColor(100, 137, 198), [](QPainter& p) {
        p.setPen(QPen(Qt::white, 1.6));
        // Three white bars rise from y = 13 to different heights.
        p.drawLine(QPointF(5, 13), QPointF(5, 9));
        p.drawLine(QPointF(9, 13), QPointF(9, 5));
        p.drawLine(QPointF(13, 13), QPointF(13, 7));
    });
}
} // namespace Icons
