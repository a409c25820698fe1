// The port chart of the flow log window: one horizontal bar per port, in the order given,
// labelled with the port, its value marked at its end, and a bottom axis in kB.
#pragma once

#include "present/FlowLogView.h"

#include <QWidget>
#include <vector>

class TPortChart : public QWidget {
    Q_OBJECT
public:
    explicit TPortChart(QWidget* parent = nullptr);

    void SetBars(std::vector<PortBar> bars);
    const std::vector<PortBar>& Bars() const { return m_bars; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PortBar> m_bars;
};
