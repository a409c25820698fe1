// What the once-a-second refresh shows, computed from the tables without any window.
#pragma once

#include "core/Data.h"
#include "core/Intervals.h"
#include "naming/VendorList.h"
#include "present/ClientGrid.h"
#include "present/Colours.h"
#include "present/HostGrid.h"
#include "present/RouterGrid.h"

#include <QString>
#include <array>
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
    std::vector<std::array<QString, RouterColumn::Count>> Rows; // in table order
    std::vector<ChartBar> Bars;
    QString Totals; // "Upload = 1.500 MB Download = 5.245 MB"
    QString Count;  // "1 routers"
};

struct HostSection {
    std::vector<HostView> Rows; // the shown hosts, in table order
    QString Count;              // "5/12 User"
};

struct ClientSection {
    std::vector<ClientView> Rows;
    QString Count; // "3/7"
};

struct RefreshView {
    RouterSection Routers;
    HostSection Hosts;
    ClientSection Clients;
    QString Error; // a passing text for the error line, or empty
    // The flows the export queue refused.
    quint64 ExportQueueDropped = 0;
};

// Computes one tick at the time of day now (a day fraction), with manufacturers from
// vendors. Works under the data module's lock, so that no table data leaves it; reads only.
RefreshView ComputeRefresh(const TDaten& daten, const TVendorList& vendors,
                           const ViewOptions& options, double now);

// The position of a countdown bar one tick later.
inline int AdvanceCountdown(int position, int maximum)
{
    return position + Intervals::Showing > maximum ? maximum : position + Intervals::Showing;
}
