// Handling of one flow datagram: router tracking by flow sequence, then accounting.
#pragma once

#include "core/Data.h"

#include <QStringList>

// Handles one datagram from the router at fromIp (dotted text). Returns the two status
// lines ("IP:...", "FS:... Count :...") when the datagram's records were counted, and an
// empty list when the status box keeps what it shows (a repeated datagram, a datagram cut
// short, a counter that does not parse). Takes the data module's lock.
QStringList HandleFlowDatagram(TDaten& daten, QByteArrayView datagram, QByteArrayView fromIp);
