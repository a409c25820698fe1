// The columns of the main window's grids, by name, and how many each grid has.
#pragma once

namespace RouterColumn {
enum : int { Ip, FlowSeq, LastTime, Counted, Up, Down, Loss, Count };
} // namespace RouterColumn

namespace HostColumn {
enum : int { Ip, Mac, Ul, Dl, Cul, Cdl, CPort, Nic, Hidden8, Hidden9, Name, Count };
} // namespace HostColumn

namespace ClientColumn {
enum : int { Status, Mac, Rssi, ApIp, Hidden4, Hidden5, Count };
} // namespace ClientColumn
