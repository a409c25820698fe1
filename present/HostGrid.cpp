// The host grid of the main window.
#include "present/HostGrid.h"

#include "core/DisplayText.h"
#include "present/NumberTexts.h"

namespace {
// An interval counter shows nothing while it is 0.
QString IntervalKb(qint64 bytes)
{
    // Any nonzero value, negative ones too, goes through KbText, so 1536 bytes shows "1.500 kB"
    // while 0 leaves the cell blank.
    return bytes != 0 ? KbText(double(bytes)) : QString();
}

// The cell text of the Hidden1 and Hidden2 columns, which have no value of their own to show.
QString Empty(const THostFacts&)
{
    return {};
}

// The device's IPv6 addresses besides the one it is known by.
qsizetype Ipv6Addresses(const THostRow& host)
{
    // When HostIp is itself IPv6 it is taken to be one of the HostIpv6 entries and is not counted
    // again: three entries give 2 with an IPv6 HostIp and 3 with an IPv4 one.
    return host.HostIpv6.size() - (host.HostIp.IsV6() ? 1 : 0);
}

QString Ipv6Count(const THostRow& host)
{
    const qsizetype count = Ipv6Addresses(host);
    // A count of 0 or below leaves the cell blank, but the column still sorts on the raw count.
    return count > 0 ? QString::number(count) : QString();
}

bool Below(double age, double limit)
{
    // A negative age fails every test, so such a host keeps the plain grid background; an age
    // equal to the limit is not below it.
    return age >= 0 && age < limit;
}
} // namespace

const std::array<THostColumn, HostColumn::Count>& HostColumns()
{
    using F = const THostFacts&;
    const auto right = TAlign::Right;
    // Built once, on the first call. The entries must stay in HostColumn order, because Text and
    // SortValue index this array by column number. The designated initialisers must follow the
    // member order of TGridColumn and THostColumn.
    static const std::array<THostColumn, HostColumn::Count> columns{{
        {.Look = {.Header = QStringLiteral("IP"),
                  .Width = 100,
                  .Widest = Widest::Address,
                  .Icon = true},
         .Text = [](F h) { return QString::fromLatin1(h.Row.HostIp.Text()); },
         .Sort = [](F h) { return std::optional(AddressSortValue(h.Row.HostIp)); },
         .OnlineIcon = true,
         .AddressesTip = true},
        // The device's IPv6 addresses, counted; the tooltip lists them.
        {.Look = {.Header = QStringLiteral("v6"),
                  .Width = 20,
                  .HeaderAlign = right,
                  .Widest = QStringLiteral("16"),
                  .Align = right},
         .Text = [](F h) { return Ipv6Count(h.Row); },
         .Sort = [](F h) { return std::optional(double(Ipv6Addresses(h.Row))); },
         .AddressesTip = true},
        {.Look = {.Header = QStringLiteral("MAC"),
                  .Width = 110,
                  .HeaderAlign = right,
                  .Widest = Widest::Mac,
                  .Align = right},
         .Text = [](F h) { return DisplayText(h.MacShown); },
         .PrivateMark = true},
        {.Look = {.Header = QStringLiteral("UL"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return MbText(double(h.Row.HostUpBytes)); },
         .Sort = [](F h) { return std::optional(double(h.Row.HostUpBytes)); },
         .TrafficColour = true},
        {.Look = {.Header = QStringLiteral("DL"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return MbText(double(h.Row.HostDownBytes)); },
         .Sort = [](F h) { return std::optional(double(h.Row.HostDownBytes)); },
         .TrafficColour = true},
        {.Look = {.Header = QStringLiteral("CUL"),
                  .Width = 70,
                  .HeaderAlign = right,
                  .Widest = Widest::Kilobytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return IntervalKb(h.Row.HostCurrentUpBytes); },
         .Sort = [](F h) { return std::optional(double(h.Row.HostCurrentUpBytes)); }},
        {.Look = {.Header = QStringLiteral("CDL"),
                  .Width = 70,
                  .HeaderAlign = right,
                  .Widest = Widest::Kilobytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return IntervalKb(h.Row.HostCurrentDownBytes); },
         .Sort = [](F h) { return std::optional(double(h.Row.HostCurrentDownBytes)); }},
        // The port traffic of the compressed export: kept, not shown.
        {.Look = {.Header = QStringLiteral("CPort"), .Width = 0, .Align = right, .Bold = true},
         .Text = [](F h) { return DisplayText(h.Row.HostPortTraffic); }},
        {.Look = {.Header = QStringLiteral("NIC"),
                  .Width = 40,
                  .HeaderAlign = right,
                  .Widest = QStringLiteral("wlan0-1"),
                  .Align = right,
                  .Italic = true},
         .Text = [](F h) { return DisplayText(h.Row.HostDevice); }},
        {.Look = {.Width = 0, .Align = right}, .Text = Empty}, // Hidden1
        {.Look = {.Width = 0, .Align = right}, .Text = Empty}, // Hidden2
        // The user's name takes the room the others leave, and may be cut.
        {.Look =
             {.Header = QStringLiteral("Name"), .Width = 120, .HeaderAlign = right, .Align = right},
         .Text = [](F h) { return DisplayText(h.Row.HostName); }},
    }};
    // A reference to the function's static array, so callers may keep it for the life of the
    // program.
    return columns;
}

HostView MakeHostView(const THostRow& row, QByteArrayView macShown, bool online, bool blackAndWhite,
                      double trafficAge)
{
    HostView view;
    view.Row = row;
    // Copied into the row's own QByteArray, so the view no longer depends on the caller's buffer
    // once that buffer goes away.
    view.MacShown = macShown.toByteArray();
    view.Online = online;
    view.Background = Colours::Grid;
    // The tests run from oldest to freshest and each one overwrites the background, so the last
    // test that passes wins. An age of 25 passes 600, 60 and 30 and ends on FreshBelow30. The
    // traffic colour turns blue for any age below 600.
    if (Below(trafficAge, 600)) {
        view.Background = Colours::FreshBelow600;
        view.TrafficColour = Colours::Blue;
    }
    if (Below(trafficAge, 60))
        view.Background = Colours::FreshBelow60;
    if (Below(trafficAge, 30))
        view.Background = Colours::FreshBelow30;
    if (Below(trafficAge, 10))
        view.Background = Colours::FreshBelow10;
    // Black-and-white replaces only the background chosen above. The traffic colour stays as it
    // was set.
    if (blackAndWhite)
        view.Background = Colours::Silver;
    return view;
}

QString HostView::Text(int column) const
{
    // The facts refer to this row's own members for the length of the call. The column must lie in
    // 0..Count-1, because std::array's operator[] does not check it.
    return HostColumns()[size_t(column)].Text(THostFacts{Row, MacShown});
}

QString HostView::Addresses() const
{
    // HostIp comes first. Every IPv6 entry equal to it is skipped, so a host with no other
    // addresses gives a single line.
    QStringList addresses{QString::fromLatin1(Row.HostIp.Text())};
    for (const THostIpv6& tied : Row.HostIpv6) {
        if (tied.Address != Row.HostIp)
            addresses << QString::fromLatin1(tied.Address.Text());
    }
    return addresses.join(QLatin1Char('\n'));
}

std::optional<double> HostView::SortValue(int column) const
{
    const THostColumn& entry = HostColumns()[size_t(column)];
    // Columns without a Sort function give nullopt, which tells the caller to sort by the cell
    // text.
    return entry.Sort ? entry.Sort(THostFacts{Row, MacShown}) : std::nullopt;
}

double AddressSortValue(const TAddress& ip)
{
    // IPv4 addresses by their 32 bits, IPv6 addresses after them by their first 64.
    if (ip.IsNone())
        return -1;
    // IPv4 values fill 0..4294967295 and IPv6 values start at 2^32, so every IPv6 address sorts
    // after every IPv4 one, and no address at all sorts first at -1.
    return ip.IsV4() ? double(ip.V4Value()) : 4294967296.0 + double(ip.High());
}
