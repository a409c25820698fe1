// A widget that does something when clicked, though it is no button (the error line).
#pragma once

#include <QWidget>
#include <functional>

// Runs action at every click of the left mouse button on widget, for the widget's life.
void OnClick(QWidget* widget, std::function<void()> action);
