// Texts from outside (station reports, flows' addresses, list names, file contents) are
// shown as they are, never read as markup: Qt takes a text that looks like HTML for rich
// text in tooltips and message boxes, and rich text can load pictures and files.
#pragma once

#include <QMessageBox>
#include <QString>

// A tooltip text that shows text literally, whatever it holds.
QString PlainToolTip(const QString& text);

// A modal message box whose text is shown literally; the button pressed.
QMessageBox::StandardButton PlainMessage(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         QMessageBox::StandardButton byDefault = QMessageBox::Ok);
