// What the flow log window shows, computed from the flow log without any window: the last
// flows, newest first, filtered on a host, with local addresses marked, and the traffic of
// the local hosts per remote port as bars.
#pragma once

#include "core/Tables.h"
#include "present/Colours.h"
#include "present/GridColumn.h"

#include <QString>
#include <array>
#include <vector>

namespace FlowLogColumn {
enum : int { SrcIp, SrcPort, DstIp, DstPort, Traffic, Count };
} // namespace FlowLogColumn

// The grid's columns: header, width and style. Addresses on the local network are blue and
// bold, and so is the port of the far side.
const std::array<TGridColumn, FlowLogColumn::Count>& FlowLogColumns();

struct FlowLogOptions {
    enum Direction { In, Out, Both };
    std::vector<TAddress> Filter; // a device's addresses, or none for every flow
    Direction Counted = Both;     // which traffic the chart counts
    int ThresholdKb = 10;         // a port needs more than this many kB for a bar
    bool EmptyRows = true;        // the rows no flow has filled yet, as the window lists them
};

struct FlowLogRowView {
    std::array<QString, FlowLogColumn::Count> Texts;
    bool SrcLocal = false; // source address blue and bold, destination port bold
    bool DstLocal = false; // destination address blue and bold, source port bold
};

struct PortBar {
    int Port = 0;
    qint64 Kb = 0;  // whole kB, truncated
    Rgb Colour = 0; // red above 1 MB, blue otherwise
};

struct FlowLogView {
    std::vector<FlowLogRowView> Rows; // the shown flows, newest first
    std::vector<PortBar> Bars;        // by port, ascending
};

// The "Traffic" text of a flow: kB with two decimals ("1.50 kB"), empty for no bytes.
QString FlowTrafficText(qint64 bytes);

// One refresh of the window. Reads the tables; the caller holds the lock.
FlowLogView ComputeFlowLog(const TTables& tables, const FlowLogOptions& options);

// The addresses of the device known by ip: its HostIp and its IPv6 addresses; ip alone when
// no host has it. The caller holds the lock.
std::vector<TAddress> DeviceAddresses(const TTables& tables, const TAddress& ip);
