// Manufacturer lookup over the IEEE OUI registry the program carries (naming/oui.txt).
#include "core/Data.h"

#include <QFile>
#include <algorithm>

namespace {
constexpr qsizetype kPrefixLength = 8; // "00:00:0C"

QByteArrayView PrefixOf(const QByteArray& line)
{
    return QByteArrayView(line).first(std::min(kPrefixLength, line.size()));
}
} // namespace

static void InitVendorResource()
{
    Q_INIT_RESOURCE(vendors); // the list is compiled into the static core library
}

void TDaten::FillVendorList()
{
    InitVendorResource();
    QFile list(QStringLiteral(":/naming/oui.txt"));
    if (!list.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = list.readAll().split('\n');
    m_vendors.reserve(lines.size());
    for (const QByteArray& line : lines) {
        if (!line.isEmpty())
            m_vendors.append(line);
    }
}

QByteArray TDaten::LookupVendor(QByteArrayView mac) const
{
    // The list is in ascending order of the OUI, so the first line with a prefix is the
    // lower bound of that prefix: the same line a scan from the top would stop at.
    if (mac.size() >= kPrefixLength) {
        const QByteArrayView prefix = mac.first(kPrefixLength);
        const auto line = std::lower_bound(
            m_vendors.cbegin(), m_vendors.cend(), prefix,
            [](const QByteArray& entry, QByteArrayView p) { return PrefixOf(entry) < p; });
        if (line != m_vendors.cend() && PrefixOf(*line) == prefix)
            return line->mid(kPrefixLength + 1);
    }
    return QByteArrayLiteral("unknown");
}
