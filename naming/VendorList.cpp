// The manufacturer list and its look-up.
#include "naming/VendorList.h"

#include "naming/VendorRegistry.h"

#include <algorithm>

namespace {
constexpr qsizetype kPrefixLength = 8; // "00:00:0C"

QByteArrayView PrefixOf(const QByteArray& line)
{
    return QByteArrayView(line).first(std::min(kPrefixLength, line.size()));
}
} // namespace

TVendorList::TVendorList(QList<QByteArray> lines)
    : m_lines(std::move(lines))
{
}

const TVendorList& TVendorList::Registry()
{
    static const TVendorList registry(RegistryVendorLines());
    return registry;
}

QByteArray TVendorList::Lookup(QByteArrayView mac) const
{
    // The list is in ascending order of the OUI, so the first line with a prefix is the
    // lower bound of that prefix: the same line a scan from the top would stop at.
    if (mac.size() >= kPrefixLength) {
        const QByteArrayView prefix = mac.first(kPrefixLength);
        const auto line = std::lower_bound(
            m_lines.cbegin(), m_lines.cend(), prefix,
            [](const QByteArray& entry, QByteArrayView p) { return PrefixOf(entry) < p; });
        if (line != m_lines.cend() && PrefixOf(*line) == prefix)
            return line->mid(kPrefixLength + 1);
    }
    return QByteArrayLiteral("unknown");
}
