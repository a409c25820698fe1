// The main window's error line: short texts of what went wrong. A passing text stays
// until the next periodic clearing; a lasting condition (a port that could not be opened,
// a file that cannot be saved) stays, below it, for as long as it holds.
#pragma once

#include <QLabel>
#include <vector>

class TErrorLine : public QLabel {
    Q_OBJECT
public:
    explicit TErrorLine(QWidget* parent = nullptr);

    // A passing text; it replaces the one before.
    void Show(const QString& text);
    // A lasting condition under its key; an empty text ends it.
    void SetCondition(const QString& key, const QString& text);
    // The periodic clearing: the passing text goes, the conditions stay.
    void Clear();

private:
    void ShowAll();

    QString m_passing;
    std::vector<std::pair<QString, QString>> m_conditions; // in the order they began
};
