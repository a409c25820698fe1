// The manufacturer list: "XX:XX:XX|Name" lines in ascending order of the OUI, and the
// look-up of a network card's manufacturer by its MAC.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

class TVendorList {
public:
    TVendorList() = default;
    explicit TVendorList(QList<QByteArray> lines);

    // The IEEE OUI registry the program carries (naming/VendorRegistry.h), read at the
    // first call; read-only afterwards, so any thread may look up in it.
    static const TVendorList& Registry();

    const QList<QByteArray>& Lines() const { return m_lines; }
    // The name of the first line whose OUI begins mac (exact, case-sensitive), or "unknown".
    QByteArray Lookup(QByteArrayView mac) const;

private:
    QList<QByteArray> m_lines;
};
