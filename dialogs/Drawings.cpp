// The two pictures of the dialogs, painted.
#include "dialogs/Drawings.h"

#include <QPainter>

namespace {
const QColor kGreen(120, 190, 120);
const QColor kLightGreen(200, 235, 200);
const QColor kLine(128, 128, 128);

// The box gets a grey outline 1 pixel wide. Its lines are joined with newlines and centred as one
// block, so the box must be tall enough for all of them. The text is drawn in black, after the
// outline's pen.
void Box(QPainter& painter, const QRectF& box, const QColor& fill, const QStringList& lines)
{
    painter.setPen(QPen(kLine, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 6, 6);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, lines.join(QLatin1Char('\n')));
}

// Connecting lines are 2 pixels wide, twice the width of a box's outline.
void Line(QPainter& painter, QPointF from, QPointF to)
{
    painter.setPen(QPen(kLine, 2));
    painter.drawLine(from, to);
}

// A small router: a box with two aerials.
void Router(QPainter& painter, QPointF centre)
{
    // The body is 44 by 16 and centred on centre. Each aerial starts 6 pixels in from a top corner
    // and rises 14 pixels, leaning 4 pixels outward.
    const QRectF body(centre.x() - 22, centre.y() - 8, 44, 16);
    painter.setPen(QPen(Qt::darkGray, 2));
    painter.drawLine(body.topLeft() + QPointF(6, 0), body.topLeft() + QPointF(2, -14));
    painter.drawLine(body.topRight() - QPointF(6, 0), body.topRight() + QPointF(-2, -14));
    painter.setBrush(QColor(90, 110, 160));
    painter.drawRoundedRect(body, 3, 3);
    painter.setBrush(Qt::green);
    painter.setPen(Qt::NoPen);
    // Three lights sit on the centre line at body.left() + 10, 18 and 26. For a centre x of 100
    // the body's left edge is 78, so the lights are at 88, 96 and 104. The pen is left off
    // afterwards, so callers must set a pen again before they draw text.
    for (int i = 0; i < 3; ++i)
        painter.drawEllipse(QPointF(body.left() + 10 + 8 * i, centre.y()), 2, 2);
}
} // namespace

TRouterExample::TRouterExample(QWidget* parent)
    : QWidget(parent)
{
}

void TRouterExample::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps a margin of 4 pixels on every side.
    const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
    Router(painter, QPointF(area.left() + 30, area.top() + 26));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left() + 60, area.top() + 12, area.width() - 60, 30),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OpenWrt router"));
    // The monospaced font is set after the caption is drawn, so only the command lines in the box
    // below use it.
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPointSize(8);
    painter.setFont(mono);
    // The command box starts 50 pixels below the area's top, under the router and its caption, and
    // takes the rest of the height.
    const QRectF commands(area.left(), area.top() + 50, area.width(), area.height() - 50);
    Box(painter, commands, kLightGreen,
        {QStringLiteral("softflowd -i br-lan -v 5 -n COLLECTOR:2055"),
         QStringLiteral("tarvik-station COLLECTOR")});
}

TWorkflowDiagram::TWorkflowDiagram(QWidget* parent)
    : QWidget(parent)
{
}

void TWorkflowDiagram::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Every position is a fraction of the widget's size, so the picture scales with it. At the
    // size hint of 260 by 300 the router sits at (130, 24).
    const QPointF router(w / 2, h * 0.08);
    Router(painter, router);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, router.y() + 10, w, 18), Qt::AlignCenter,
                     QStringLiteral("Access point"));
    const QRectF pemlo(w * 0.08, h * 0.28, w * 0.36, h * 0.1);
    const QRectF tarvik(w * 0.56, h * 0.28, w * 0.36, h * 0.1);
    const QRectF collector(w * 0.1, h * 0.62, w * 0.8, h * 0.16);
    // One line from the router down, branching to both services.
    const double branch = h * 0.22;
    // The line starts 28 pixels below the router's centre, under the "Access point" caption, which
    // spans router.y() + 10 to + 28.
    Line(painter, QPointF(router.x(), router.y() + 28), QPointF(router.x(), branch));
    Line(painter, QPointF(pemlo.center().x(), branch), QPointF(tarvik.center().x(), branch));
    Line(painter, QPointF(pemlo.center().x(), branch), QPointF(pemlo.center().x(), pemlo.top()));
    Line(painter, QPointF(tarvik.center().x(), branch), QPointF(tarvik.center().x(), tarvik.top()));
    Box(painter, pemlo, kGreen, {QStringLiteral("Pemlo")});
    Box(painter, tarvik, kGreen, {QStringLiteral("Tarvik")});
    // Each service box gets a line down to the collector's top, with its port label just right of
    // that line. The left box is labelled 2056 and the right box 2055.
    for (const auto& [box, port] : {std::pair{pemlo, QStringLiteral("Port 2056")},
                                    std::pair{tarvik, QStringLiteral("Port 2055")}}) {
        Line(painter, QPointF(box.center().x(), box.bottom()),
             QPointF(box.center().x(), collector.top()));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(box.center().x() + 4, box.bottom() + 6, w * 0.4, 18),
                         Qt::AlignLeft | Qt::AlignVCenter, port);
    }
    Box(painter, collector, kLightGreen,
        {QStringLiteral("Tarvik Collector"), QStringLiteral("Combine traffic - MAC - IP")});
    // The line runs from the collector's bottom, at 0.78 of the height, down to 0.88, where the
    // band of the export caption begins.
    Line(painter, QPointF(w / 2, collector.bottom()), QPointF(w / 2, h * 0.88));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, h * 0.88, w, h * 0.1), Qt::AlignCenter,
                     QStringLiteral("mySQL Export"));
}
