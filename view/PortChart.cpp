// The port chart of the flow log window.
#include "view/PortChart.h"

#include "view/Palette.h"

#include <QPainter>
#include <algorithm>

TPortChart::TPortChart(QWidget* parent)
    : QWidget(parent)
{
    setMinimumSize(220, 160);
}

void TPortChart::SetBars(std::vector<PortBar> bars)
{
    m_bars = std::move(bars);
    update();
}

void TPortChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // Room below the plot for two text lines, the axis values and its title, plus 6 pixels.
    const int axisHeight = metrics.height() * 2 + 6;
    // The left margin fits a five-digit port label. The right margin, the width of eight zeros,
    // leaves room for the value drawn after the longest bar.
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("65534")) + 8;
    const QRect plot = rect().adjusted(
        labelWidth, 4, -metrics.horizontalAdvance(QStringLiteral("00000000")), -axisHeight);
    // Starting at 1 keeps the divisions below off zero when there are no bars or all are 0.
    qint64 highest = 1;
    for (const PortBar& bar : m_bars)
        highest = std::max(highest, bar.Kb);

    // The bottom axis: its line, a few values, and its title.
    painter.setPen(Qt::black);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    for (int step = 0; step <= 4; ++step) {
        // There are five ticks, at quarters of the plot. Their labels use integer division, so a
        // highest value of 10 gives 0, 2, 5, 7 and 10.
        const int x = plot.left() + plot.width() * step / 4;
        painter.drawLine(x, plot.bottom(), x, plot.bottom() + 3);
        painter.drawText(QRect(x - 40, plot.bottom() + 4, 80, metrics.height()), Qt::AlignCenter,
                         QString::number(highest * step / 4));
    }
    painter.drawText(
        QRect(plot.left(), plot.bottom() + 4 + metrics.height(), plot.width(), metrics.height()),
        Qt::AlignCenter, QStringLiteral("in KByte"));
    // With no bars, the axis is still drawn.
    if (m_bars.empty())
        return;

    // Each bar gets an equal share of the height, and its thickness is 70% of that share, kept
    // between 1 and 18 pixels. For example, 140 pixels and 10 bars gives a slot of 14, a thickness
    // of 9.8, and a centring offset of 2.1.
    const double slot = double(plot.height()) / double(m_bars.size());
    const double thickness = std::clamp(slot * 0.7, 1.0, 18.0);
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const PortBar& bar = m_bars[i];
        const double top = plot.top() + slot * double(i) + (slot - thickness) / 2;
        const double length = double(plot.width()) * double(bar.Kb) / double(highest);
        // Every bar is at least 1 pixel long, so a value of 0 still shows.
        const QRectF body(plot.left(), top, std::max(1.0, length), thickness);
        painter.fillRect(body, Palette::Of(bar.Colour));
        // When a slot is under 80% of a text line's height, bars are drawn without their port and
        // value texts.
        if (slot < metrics.height() * 0.8)
            continue; // too many bars for their texts
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, top, labelWidth - 4, thickness),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(bar.Port));
        painter.drawText(QRectF(body.right() + 3, top, 80, thickness),
                         Qt::AlignLeft | Qt::AlignVCenter, QString::number(bar.Kb));
    }
}
