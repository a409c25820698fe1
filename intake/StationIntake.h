// Handling of one station datagram: address reports to hosts, signal reports to clients.
#pragma once

#include "core/Data.h"

// What the station status box shows of a datagram (present/StatusLines.h writes it).
struct TStationStatus {
    TAddress From;
    qsizetype Size = 0;
    bool AddressReport = false; // an address report of seven fields or more
    QByteArray Mac;             // for an address report, its MAC and address as reported
    QByteArray Ip;
    qint32 Count = 0; // the station datagrams taken in so far, this one included

    bool operator==(const TStationStatus&) const = default;
};

// Handles one datagram from the router at from; stationCount is the running count of
// station datagrams, which this call advances. Table changes take the data module's lock.
TStationStatus HandleStationDatagram(TDaten& daten, const QByteArray& datagram,
                                     const TAddress& from, qint32& stationCount);
