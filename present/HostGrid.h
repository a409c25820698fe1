// The host grid of the main window (ProfGrid2): its columns, each with its header, width,
// style, cell text and sort value in one entry, and the row a host becomes.
#pragma once

#include "core/Rows.h"
#include "present/Colours.h"
#include "present/GridColumn.h"

#include <QByteArrayView>
#include <array>
#include <optional>

namespace HostColumn {
// Ipv6: how many IPv6 addresses the device has. Hidden1, Hidden2: two columns the grid
// has always kept hidden.
enum : int { Ip, Ipv6, Mac, Ul, Dl, Cul, Cdl, CPort, Nic, Hidden1, Hidden2, Name, Count };
} // namespace HostColumn

// A host's row, and what its MAC column shows.
struct THostFacts {
    const THostRow& Row;
    QByteArrayView MacShown; // its MAC, or its manufacturer while "Device" is ticked
};

struct THostColumn {
    TGridColumn Look;
    QString (*Text)(const THostFacts&);
    std::optional<double> (*Sort)(const THostFacts&) = nullptr; // none: by its text
    bool OnlineIcon = false;                                    // the online or offline icon
    bool TrafficColour = false; // the text blue while the host had traffic lately
    bool AddressesTip = false;  // a tooltip of every address of the device
    bool PrivateMark = false;   // italic with PrivateMacTip where the MAC is private
};

const std::array<THostColumn, HostColumn::Count>& HostColumns();

// One row of the host grid: the host's values, its cells' texts made when asked.
struct HostView {
    THostRow Row;
    QByteArray MacShown; // its MAC, or its manufacturer while "Device" is ticked
    bool Online = false;
    Rgb Background = Colours::Grid;
    Rgb TrafficColour = Colours::Black;

    QString Text(int column) const;
    // For the columns that sort by number; nothing for those that sort by their text.
    std::optional<double> SortValue(int column) const;
    // Every address of the device, one per line: its HostIp, then its IPv6 addresses.
    QString Addresses() const;
    bool PrivateMac() const { return IsPrivateMac(Row.HostMac); }
    // HostIp, to keep a selection on its host.
    QByteArray Key() const { return Row.HostIp.Text(); }
};

// The row of a host whose last traffic is trafficAge old (age units): its cells, and its
// background the fresher the greener (silver in black-and-white mode).
HostView MakeHostView(const THostRow& host, QByteArrayView macShown, bool online,
                      bool blackAndWhite, double trafficAge);

// An address as a number for sorting: in the order of the addresses; -1 for none.
double AddressSortValue(const TAddress& ip);
