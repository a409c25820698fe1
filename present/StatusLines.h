// The lines of the two status boxes: the last flow datagram whose records were counted, and
// the last station datagram.
#pragma once

#include "intake/FlowStatus.h"
#include "intake/StationIntake.h"

#include <QStringList>

// "IP:192.168.1.1" and "FS:5000 Count :30".
QStringList FlowStatusLines(const TAddress& from, const FlowStatus& status);

// "IP:192.168.1.1 (52)", and for an address report its MAC and "IP [count]" as reported.
QStringList StationStatusLines(const TStationStatus& status);
