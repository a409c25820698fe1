// A device's top lists as the usage window's three small grids show them: remote hosts
// (address, AS, network name, country, bytes), services (the remote port, bytes) and
// networks (AS, name, bytes). An unknown AS or country is "-".
#pragma once

#include "present/GridColumn.h"
#include "remotes/DeviceTops.h"

#include <QStringList>
#include <vector>

struct TTopGrid {
    std::vector<TGridColumn> Columns;
    std::vector<QStringList> Rows; // texts, in the columns' order
};

TTopGrid RemotesGrid(const TDeviceTops& tops);
TTopGrid PortsGrid(const TDeviceTops& tops);
TTopGrid NetworksGrid(const TDeviceTops& tops);
