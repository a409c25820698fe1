// What the settings dialogs share: the bold title line at the top ("global Options",
// "IP Configuration") and the row of "Close" and "Save" at the bottom.
#pragma once

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

inline QLabel* TitleLine(const QString& text, QWidget* parent)
{
    auto* title = new QLabel(text, parent);
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    return title;
}

// "Close" and "Save", in that order, at the right.
inline QHBoxLayout* CloseAndSave(QPushButton*& close, QPushButton*& save, QWidget* parent)
{
    auto* buttons = new QHBoxLayout;
    close = new QPushButton(QStringLiteral("Close"), parent);
    save = new QPushButton(QStringLiteral("Save"), parent);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(save);
    return buttons;
}
