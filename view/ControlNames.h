// Every window gives its controls the names of its description ("ProfGrid2", "CoolBtn5"),
// by which the tests and the screenshot tool find them.
#pragma once

#include <QObject>
#include <initializer_list>
#include <utility>

inline void NameEach(std::initializer_list<std::pair<QObject*, const char*>> named)
{
    for (const auto& [control, name] : named)
        control->setObjectName(QString::fromLatin1(name));
}
