// What the web view's page gets, as JSON, from the same values the main window shows
// (present/): every section with its columns, display texts and colours in one answer a
// second. Scripts get values instead (web/ApiJson.h).
#pragma once

#include "present/FlowLogView.h"
#include "present/Refresh.h"

#include <QByteArray>

// How the page orders a grid and how many of its rows it shows: sorting and cutting are
// done here, so that a page open on 20,000 hosts costs the rows it shows, not all of them.
struct TGridOrder {
    int Column = -1; // of the shown columns; -1: the table's own order
    bool Descending = false;
    int Rows = 500; // at most
};

// Orders the rows by the column (by its sort value where it has one, else by its text) and
// keeps the first order.Rows of them.
void OrderHosts(std::vector<HostView>& hosts, const TGridOrder& order);
void OrderClients(std::vector<ClientView>& clients, const TGridOrder& order);

// The page's answer: routers with their chart and totals, hosts, clients, the flow log. The
// host and client rows come ordered and cut (each section says how many there were).
QByteArray PageJson(RefreshView view, const FlowLogView& flows, const TGridOrder& hostOrder,
                    const TGridOrder& clientOrder);
