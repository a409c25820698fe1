// The host grid of the main window.
#include "present/HostGrid.h"

#include "core/DisplayText.h"
#include "present/NumberTexts.h"

namespace {
QString IntervalKb(const std::optional<double>& bytes)
{
    return bytes ? KbText(*bytes) : QString();
}

QString Empty(const THostFacts&)
{
    return {};
}

bool Below(double age, double limit)
{
    return age >= 0 && age < limit;
}
} // namespace

const std::array<THostColumn, HostColumn::Count>& HostColumns()
{
    using F = const THostFacts&;
    const auto right = TAlign::Right;
    static const std::array<THostColumn, HostColumn::Count> columns{{
        {.Look = {.Header = QStringLiteral("IP"),
                  .Width = 100,
                  .Widest = Widest::Address,
                  .Icon = true},
         .Text = [](F h) { return DisplayText(h.Row.HostIp); },
         .Sort = [](F h) { return std::optional(AddressSortValue(h.Row.HostIp)); },
         .OnlineIcon = true},
        {.Look = {.Header = QStringLiteral("MAC"),
                  .Width = 110,
                  .HeaderAlign = right,
                  .Widest = Widest::Mac,
                  .Align = right},
         .Text = [](F h) { return DisplayText(h.MacShown); }},
        {.Look = {.Header = QStringLiteral("UL"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return MbText(h.Up); },
         .Sort = [](F h) { return std::optional(h.Up); },
         .TrafficColour = true},
        {.Look = {.Header = QStringLiteral("DL"),
                  .Width = 80,
                  .HeaderAlign = right,
                  .Widest = Widest::Megabytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return MbText(h.Down); },
         .Sort = [](F h) { return std::optional(h.Down); },
         .TrafficColour = true},
        {.Look = {.Header = QStringLiteral("CUL"),
                  .Width = 70,
                  .HeaderAlign = right,
                  .Widest = Widest::Kilobytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return IntervalKb(h.CurrentUp); },
         .Sort = [](F h) { return std::optional(h.CurrentUp.value_or(0)); }},
        {.Look = {.Header = QStringLiteral("CDL"),
                  .Width = 70,
                  .HeaderAlign = right,
                  .Widest = Widest::Kilobytes,
                  .Align = right,
                  .Bold = true},
         .Text = [](F h) { return IntervalKb(h.CurrentDown); },
         .Sort = [](F h) { return std::optional(h.CurrentDown.value_or(0)); }},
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
        {.Look = {.Width = 0, .Align = right}, .Text = Empty},
        {.Look = {.Width = 0, .Align = right}, .Text = Empty},
        // The user's name takes the room the others leave, and may be cut.
        {.Look =
             {.Header = QStringLiteral("Name"), .Width = 120, .HeaderAlign = right, .Align = right},
         .Text = [](F h) { return DisplayText(h.Row.HostName); }},
    }};
    return columns;
}

HostView MakeHostView(const THostFacts& host, bool online, bool blackAndWhite, double trafficAge)
{
    HostView view;
    view.Key = host.Row.HostIp;
    view.Online = online;
    view.Background = Colours::Grid;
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
    if (blackAndWhite)
        view.Background = Colours::Silver;
    const auto& columns = HostColumns();
    for (size_t column = 0; column < columns.size(); ++column) {
        view.Cells[column] = columns[column].Text(host);
        if (columns[column].Sort)
            view.SortValues[column] = *columns[column].Sort(host);
    }
    return view;
}

double AddressSortValue(QByteArrayView ip)
{
    const QList<QByteArray> parts = ip.toByteArray().split('.');
    if (parts.size() != 4)
        return -1;
    double value = 0;
    for (const QByteArray& part : parts) {
        bool ok = false;
        const uint octet = part.toUInt(&ok);
        if (!ok || octet > 255)
            return -1;
        value = value * 256 + octet;
    }
    return value;
}
