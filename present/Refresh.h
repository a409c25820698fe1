// What the once-a-second refresh shows, computed from the tables without any window.
#pragma once

#include "core/Data.h"
#include "core/Intervals.h"
#include "present/ClientGrid.h"
#include "present/Colours.h"
#include "present/HostGrid.h"
#include "present/RouterGrid.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

// The four check boxes above the grids and the colour mode.
struct ViewOptions {
    bool OnlyOnlineUsers = true;   // "only Online User"
    bool HostDevice = false;       // "Device" above the host grid
    bool OnlyOnlineClients = true; // "only Online WLan Clients"
    bool ClientDevice = false;     // "Device" in the client panel
    bool BlackAndWhite = false;
};

struct ChartBar {
    double Value = 0;
    QString Label;
    Rgb Colour = 0;
};

struct RouterSection {
    int RowCount = 0;                                           // rows under the header
    std::vector<std::array<QString, RouterColumn::Count>> Rows; // written, in table order
    std::vector<ChartBar> Bars;
    bool Complete = false; // false: the labels below keep their previous texts
    QString Totals;        // "Upload = 1.500 MB Download = 5.245 MB"
    QString Count;         // "1 routers"
};

struct HostSection {
    std::vector<HostView> Rows; // the shown hosts, in table order
    bool Complete = false;      // false: neither trim the grid nor change the count label
    QString Count;              // "5/12 User"
    // HostOnline for rows 0 .. size-1; rows after a failure keep their flag.
    std::vector<QByteArray> OnlineFlags;
};

struct ClientSection {
    std::vector<ClientView> Rows;
    bool Complete = false;
    QString Count; // "3/7"
};

struct RefreshView {
    RouterSection Routers;
    HostSection Hosts;
    ClientSection Clients;
    QString Error;  // the last failing section's text, or empty
    QString Limits; // what the tables' bounds cost so far, or empty
    // While no local network is defined, nothing is counted for any host: a hint says how.
    QString LocalNetworkHint;
    // The settings the countdown bars follow, and the flows the export queue refused.
    bool MacNameEnabled = false;
    bool ExportEnabled = false;
    quint64 ExportQueueDropped = 0;
};

// Computes one tick at the time of day now (a day fraction). Works under the data
// module's lock, so that no table data leaves it; writes nothing.
RefreshView ComputeRefresh(const TDaten& daten, const ViewOptions& options, double now);

// Writes the HostOnline flags the tick computed, under the data module's lock.
void StoreOnlineFlags(TDaten& daten, const std::vector<QByteArray>& flags);

// The position of a countdown bar one tick later.
inline int AdvanceCountdown(int position, int maximum)
{
    return position + Intervals::Showing > maximum ? maximum : position + Intervals::Showing;
}
