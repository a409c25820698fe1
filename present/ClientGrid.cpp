// The wireless client grid of the main window.
#include "present/ClientGrid.h"

#include "core/DisplayText.h"
#include "core/Numbers.h"

namespace {
// The cell text of the status column and of the two hidden columns: an empty QString, whatever the
// client.
QString Empty(const ClientView&)
{
    return {};
}
} // namespace

// The table is built at the first call and kept, so every call returns the same array; it is
// indexed by the ClientColumn values, and each entry's Text function gives that column's cell.
const std::array<TClientColumn, ClientColumn::Count>& ClientColumns()
{
    using F = const ClientView&;
    const auto right = TAlign::Right;
    // Only the headers of the first four columns are bold; the last two have no text.
    static const std::array<TClientColumn, ClientColumn::Count> columns{{
        {.Look = {.Width = 10}, .Text = Empty},
        {.Look = {.Header = QStringLiteral("MAC"), .Width = 110},
         .Text = [](F c) { return DisplayText(c.MacShown); },
         .PrivateMark = true},
        {.Look = {.Header = QStringLiteral("RSSI"),
                  .Width = 50,
                  .HeaderAlign = right,
                  .Widest = QStringLiteral("-100"),
                  .Icon = true,
                  .Align = right,
                  .Bold = true},
         .Text = [](F c) { return DisplayText(c.Row.ClientRssi); },
         .OnlineIcon = true,
         .RssiColour = true},
        {.Look = {.Header = QStringLiteral("AP IP"),
                  .Width = 100,
                  .HeaderAlign = right,
                  .Widest = Widest::Address,
                  .Icon = true,
                  .Align = right},
         .Text = [](F c) { return QString::fromLatin1(c.Row.ClientApIp.Text()); },
         .WdsIcon = true},
        {.Look = {.Width = 0, .HeaderBold = false}, .Text = Empty},
        {.Look = {.Width = 0, .HeaderBold = false}, .Text = Empty},
    }};
    return columns;
}

ClientView MakeClientView(const TClientRow& client, QByteArrayView macShown, bool online)
{
    ClientView view;
    view.Row = client;
    view.MacShown = macShown.toByteArray();
    view.Online = online;
    // An offline client gets no WDS icon, even when its location is "wds".
    view.Wds = online && client.ClientLocation == "wds";
    // RssiColour stays empty when ParseInt32 gives no value for the signal text.
    if (const std::optional<qint32> rssi = ParseInt32(client.ClientRssi))
        view.RssiColour = RssiColour(*rssi);
    return view;
}

QString ClientView::Text(int column) const
{
    // column must be one of the ClientColumn values below Count; it indexes the array without a
    // check.
    return ClientColumns()[size_t(column)].Text(*this);
}

Rgb RssiColour(qint32 rssi)
{
    // The bounds are tried from the strongest signal down, and the first one met wins: -80 fails
    // -78 but meets -85, so it is yellow.
    if (rssi >= -29)
        return Colours::Blue;
    if (rssi >= -78)
        return Colours::DarkGreen;
    if (rssi >= -85)
        return Colours::Yellow;
    return Colours::DarkRed;
}
