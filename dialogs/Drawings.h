// The two pictures of the dialogs, painted: how the two services run on a router (the
// options dialog), and the way the data takes to the collector (the network dialog).
#pragma once

#include <QWidget>

class TRouterExample : public QWidget {
public:
    explicit TRouterExample(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {300, 150}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TWorkflowDiagram : public QWidget {
public:
    explicit TWorkflowDiagram(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {260, 300}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};
