// Texts from outside are shown as they are, never read as markup.
#include "view/PlainText.h"

#include <QTextDocument>

QString PlainToolTip(const QString& text)
{
    // Escaped and wrapped, the text is rich text that says exactly what it holds.
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QMessageBox::StandardButton PlainMessage(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& caption, const QString& text,
                                         QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton byDefault)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(byDefault);
    return QMessageBox::StandardButton(box.exec());
}
