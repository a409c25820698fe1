// What the main window's commands do to the tables. The questions, notices and the windows
// they open are the main window's; the caller holds the data module's lock.
#pragma once

#include "core/Tables.h"

#include <QString>
#include <optional>

// "Diese IP entfernen": removes every host row with the address.
void RemoveHostsWithAddress(TTables& tables, const QByteArray& ip);

// "delete IPs with <100 kB": removes every host whose download and upload together are
// below 102,400 bytes. A total that cannot be read ends it there: the rows removed before
// stay removed, and the reason is returned.
std::optional<QString> RemoveHostsBelow100Kb(TTables& tables);

// "restart counting ( 0 )": every host's totals start again from 0, and so do the totals
// kept for hosts that gave up their rows; nothing else does.
void RestartCounting(TTables& tables);

// "delete all clients": empties the host table (the users of the host grid).
void RemoveAllHosts(TTables& tables);
