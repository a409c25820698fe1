// The widget side of the once-a-second refresh: puts a computed view into the grids, the
// chart and the labels of the main window.
#pragma once

#include "present/Refresh.h"

class QLabel;
class TBarChart;
class TProfGrid;

// The controls the refresh fills, under their names in the main window.
struct TRefreshWidgets {
    TProfGrid* ProfGrid1 = nullptr; // routers
    TBarChart* Chart1 = nullptr;
    QLabel* CoolLabel2 = nullptr;   // totals
    QLabel* CoolLabel15 = nullptr;  // router count
    TProfGrid* ProfGrid2 = nullptr; // hosts
    QLabel* CoolLabel7 = nullptr;   // host count
    TProfGrid* ProfGrid3 = nullptr; // wireless clients
    QLabel* CoolLabel14 = nullptr;  // client count
};

// Takes the view: the grids keep its rows and make their cells when they draw them.
void ShowRefresh(RefreshView view, const TRefreshWidgets& widgets);
