// A device's top lists as grids.
#include "present/TopGrids.h"

#include "core/DisplayText.h"
#include "history/UsageReport.h"

namespace {
// The shared byte column that ends each of the three grids. Its widest text just stays under 1024
// GB.
const TGridColumn Bytes{.Header = QStringLiteral("Bytes"),
                        .Width = 80,
                        .HeaderAlign = TAlign::Right,
                        .Widest = QStringLiteral("1023.9 GB"),
                        .Align = TAlign::Right};

QString AsText(const std::optional<quint32>& asn)
{
    // A known AS number gets an "AS" prefix, so 64512 reads "AS64512". A missing one reads "-".
    return asn ? QStringLiteral("AS%1").arg(*asn) : QStringLiteral("-");
}

QString OrDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}
} // namespace

TTopGrid RemotesGrid(const TDeviceTops& tops)
{
    // Five columns. Each row below supplies its texts in the same order: address, AS, network,
    // country, bytes.
    TTopGrid grid{{{.Header = QStringLiteral("Remote"), .Width = 150, .Widest = Widest::Address},
                   {.Header = QStringLiteral("AS"), .Width = 60},
                   {.Header = QStringLiteral("Network"), .Width = 120},
                   {.Header = QStringLiteral("Country"), .Width = 50},
                   Bytes},
                  {}};
    for (const TNamedRemote& remote : tops.Remotes)
        grid.Rows.push_back({DisplayText(remote.Entry.Item), AsText(remote.Facts.Asn),
                             OrDash(remote.Facts.AsName), OrDash(remote.Facts.Country),
                             QString::fromLatin1(ByteText(remote.Entry.Bytes))});
    return grid;
}

TTopGrid PortsGrid(const TDeviceTops& tops)
{
    TTopGrid grid{{{.Header = QStringLiteral("Port"), .Width = 60}, Bytes}, {}};
    for (const TTopEntry& port : tops.Ports)
        grid.Rows.push_back({DisplayText(port.Item), QString::fromLatin1(ByteText(port.Bytes))});
    return grid;
}

TTopGrid NetworksGrid(const TDeviceTops& tops)
{
    TTopGrid grid{{{.Header = QStringLiteral("AS"), .Width = 60},
                   {.Header = QStringLiteral("Network"), .Width = 150},
                   Bytes},
                  {}};
    for (const TNetworkTotal& network : tops.Networks)
        grid.Rows.push_back({AsText(network.Asn),
                             network.Asn ? OrDash(network.AsName) : QStringLiteral("(unknown)"),
                             QString::fromLatin1(ByteText(network.Bytes))});
    return grid;
}
