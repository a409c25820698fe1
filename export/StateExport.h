// The state export of the state thread: the tables akteth (local hosts that are users),
// aktrouter, wlanclients and globals emptied and filled again from the collector's tables,
// all in one transaction, so that a reader never sees them half filled and a failure
// leaves the previous state in place.
#pragma once

#include "core/Data.h"
#include "export/Database.h"

// A client counts as online for 69.12 seconds (60 age units) after its last report; a
// report from before midnight makes it offline.
bool ClientOnline(double now, double lastSeen);

// The statements of one state export at the time of day now; nothing when a host counter
// or a client's last-seen time cannot be read.
std::optional<std::vector<TSqlStatement>> StateStatements(const TStateSnapshot& state, double now);

// One state export. False when it could not be made or did not go in.
bool RunStateExport(TDaten& daten, TExportDatabase& db);
