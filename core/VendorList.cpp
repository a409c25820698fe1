// The manufacturer list of the data module and its lookup; the lines come from the IEEE
// OUI registry the program carries (naming/VendorRegistry.h).
#include "core/Data.h"

#include <algorithm>

namespace {
constexpr qsizetype kPrefixLength = 8; // "00:00:0C"

QByteArrayView PrefixOf(const QByteArray& line)
{
    return QByteArrayView(line).first(std::min(kPrefixLength, line.size()));
}
} // namespace

void TDaten::FillVendorList(const QList<QByteArray>& lines)
{
    m_vendors.reserve(m_vendors.size() + lines.size());
    for (const QByteArray& line : lines)
        m_vendors.append(line);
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
