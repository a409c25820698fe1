// The state export of the state thread: the tables akteth (local hosts that are users),
// aktrouter, wlanclients and globals emptied and filled again from the collector's tables,
// all in one transaction, so that a reader never sees them half filled and a failure
// leaves the previous state in place.
#pragma once

#include "core/Data.h"
#include "export/Database.h"

// The statements of one state export at the time of day now; withIpv6: akteth has the
// column of the hosts' IPv6 addresses.
std::vector<TSqlStatement> StateStatements(const TStateSnapshot& state, double now,
                                           bool withIpv6 = true);

// One state export. False when it could not be made or did not go in.
bool RunStateExport(TDaten& daten, TExportDatabase& db);
