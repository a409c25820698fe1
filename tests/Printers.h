// How QCOMPARE prints rows and settings when they differ: every field by name.
#pragma once

#include "core/Rows.h"

#include <QTest>

namespace TestPrint {
inline QByteArray Text(const QByteArray& value)
{
    return '"' + value + '"';
}

inline QByteArray Text(const QList<QByteArray>& value)
{
    return '[' + value.join('|') + ']';
}

inline QByteArray Text(bool value)
{
    return value ? "on" : "off";
}

inline QByteArray Text(qint32 value)
{
    return QByteArray::number(value);
}

template <typename Row> char* Fields(const Row& row)
{
    QByteArrayList fields;
    Row::Fields(row, [&](const char* name, const auto& value) {
        fields.append(QByteArray(name) + '=' + Text(value));
    });
    return qstrdup(fields.join(' ').constData());
}
} // namespace TestPrint

// Any row or settings value: every field by name.
template <typename Row>
requires requires(const Row& row)
{
    Row::Fields(row, [](const char*, const auto&) {});
}
char* toString(const Row& row)
{
    return TestPrint::Fields(row);
}
