// The wireless client grid of the main window (ProfGrid3): its columns, each with its
// header, width, style and cell text in one entry, and the row a client becomes.
#pragma once

#include "core/Rows.h"
#include "present/Colours.h"
#include "present/GridColumn.h"

#include <QByteArrayView>
#include <array>
#include <optional>

namespace ClientColumn {
enum : int { Status, Mac, Rssi, ApIp, Hidden4, Hidden5, Count };
} // namespace ClientColumn

// One row of the client grid: the client's values, its cells' texts made when asked.
struct ClientView {
    TClientRow Row;
    QByteArray MacShown;           // its name, MAC or manufacturer
    bool Online = false;           // online icon in the RSSI cell
    bool Wds = false;              // WDS icon in the "AP IP" cell while online
    std::optional<Rgb> RssiColour; // none: a signal strength that is no number

    QString Text(int column) const;
    bool PrivateMac() const { return IsPrivateMac(Row.ClientMac); }
    // ClientMac, to keep a selection on its client.
    QByteArray Key() const { return Row.ClientMac; }
};

struct TClientColumn {
    TGridColumn Look;
    QString (*Text)(const ClientView&);
    bool OnlineIcon = false;  // the online or offline icon
    bool WdsIcon = false;     // the WDS icon while the client is linked by WDS
    bool RssiColour = false;  // the text in the colour of its signal
    bool PrivateMark = false; // italic with PrivateMacTip where the MAC is private
};

const std::array<TClientColumn, ClientColumn::Count>& ClientColumns();

// The row of a client, online or not; macShown is its name, its MAC or its manufacturer.
ClientView MakeClientView(const TClientRow& client, QByteArrayView macShown, bool online);

// The colour of an RSSI value: -86 and below dark red, to -79 yellow, to -30 dark green,
// -29 and above blue.
Rgb RssiColour(qint32 rssi);
