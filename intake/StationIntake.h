// Handling of one station datagram: address reports to hosts, signal reports to clients.
#pragma once

#include "core/Data.h"

#include <QStringList>

// Handles one datagram from the router at fromIp; stationCount is the running count of
// station datagrams, which this call advances. Returns the new content of the station
// status box: the arrival line, and for an address report the MAC and "IP [count]" lines.
// Table changes take the data module's lock.
QStringList HandleStationDatagram(TDaten& daten, const QByteArray& datagram, QByteArrayView fromIp,
                                  qint32& stationCount);
