// What the main window's error line says: the last passing text, shown until the next
// periodic clearing, and below it the lasting conditions (core/ErrorTexts.h) for as long as
// they hold, in the order they began. The window's label only shows it.
#pragma once

#include "core/ErrorTexts.h"

#include <QObject>
#include <vector>

class TErrorLine : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // A passing text; it replaces the one before.
    void Show(const QString& text);
    // A lasting condition; an empty text ends it.
    void SetCondition(TCondition condition, const QString& text);
    // The periodic clearing: the passing text goes, the conditions stay.
    void Clear();
    QString Text() const;
    QString ConditionText(TCondition condition) const;

signals:
    void Changed(const QString& text);

private:
    QString m_passing;
    std::vector<std::pair<TCondition, QString>> m_conditions;
};
