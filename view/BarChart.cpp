// The router chart: bars in the order added, each with its label as a mark above it.
#include "view/BarChart.h"

#include <QPainter>
#include <algorithm>

TBarChart::TBarChart(QWidget* parent)
    : QWidget(parent)
{
    setMinimumHeight(120);
}

void TBarChart::SetBars(std::vector<Bar> bars)
{
    m_bars = std::move(bars);
    update();
}

void TBarChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this); // bars and marks are upright rectangles: no antialiasing needed
    if (m_bars.empty())
        return;
    const QFontMetrics metrics(font());
    const int markHeight = metrics.height() + 6;
    const QRectF area = QRectF(rect()).adjusted(4, markHeight + 2, -4, -2);
    double highest = 0;
    for (const Bar& bar : m_bars)
        highest = std::max(highest, bar.Value);
    const double slot = area.width() / double(m_bars.size());
    const double barWidth = std::clamp(slot * 0.7, 2.0, 56.0);

    // Many bars in a narrow chart: a mark that would cover the one drawn before it is left out,
    // so that the marks shown can be read (and a thousand routers draw a few dozen texts).
    double marksEnd = -1;
    painter.setPen(Qt::black);
    painter.setBrush(QColor(255, 255, 225));
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const Bar& bar = m_bars[i];
        const double height = highest > 0 ? area.height() * std::max(0.0, bar.Value) / highest : 0;
        const double left = area.left() + slot * double(i) + (slot - barWidth) / 2;
        const QRectF body(left, area.bottom() - height, barWidth, height);
        painter.fillRect(body, bar.Colour);

        // The mark: the bar's label in a small box just above the bar.
        const double textWidth = metrics.horizontalAdvance(bar.Label) + 8;
        QRectF mark(0, 0, textWidth, metrics.height() + 2);
        mark.moveCenter(QPointF(body.center().x(), body.top() - mark.height() / 2 - 2));
        mark.moveLeft(std::clamp(mark.left(), 0.0, std::max(0.0, width() - mark.width())));
        if (mark.left() < marksEnd)
            continue;
        marksEnd = mark.right();
        painter.drawRect(mark);
        painter.drawText(mark, Qt::AlignCenter, bar.Label);
    }
}
