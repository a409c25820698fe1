// The router chart: bars in the order added, each with its label as a mark above it where
// there is room for it; no axes, legend or title.
#pragma once

#include <QColor>
#include <QWidget>
#include <vector>

class TBarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        double Value = 0;
        QString Label;
        QColor Colour;
    };

    explicit TBarChart(QWidget* parent = nullptr);

    void SetBars(std::vector<Bar> bars);
    const std::vector<Bar>& Bars() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Bar> m_bars;
};
