// Every text of the main window's error line, in one place. A passing text is shown until
// the next periodic clearing; a lasting condition stays, under its name, for as long as it
// holds (each names the part of the collector that sets and ends it).
#pragma once

#include "core/Config.h"
#include "core/Tables.h"

#include <QString>

enum class TCondition {
    ConfigRead,     // the service, at start-up: tarvik.cfg could not be read whole
    ConfigSave,     // the service: the last save failed
    Unexported,     // the service, at start-up: what the last run kept could not be read
    FlowPort,       // the service: UDP 2055 could not be opened
    StationPort,    // the service: UDP 2056 could not be opened
    SflowPort,      // the service: UDP 6343 (sFlow) could not be opened
    FlowDrops,      // the service: the system drops flow datagrams (their count grows)
    StationDrops,   // the service: the system drops station datagrams
    SflowDrops,     // the service: the system drops sFlow datagrams
    TrafficExport,  // the traffic export thread's last cycle failed
    StateExport,    // the state export thread's last cycle failed
    TableLimits,    // the service, every second: what the tables' bounds cost so far
    NoLocalNetwork, // the service, every second: no local network is defined
    WebView,        // the web view: it cannot listen as asked
    HistoryFile,    // the service, at start-up: the usage history's file could not be used
    HistoryWrite,   // the service: the usage history cannot be written now
    RemoteDb,       // the service: a remote database file could not be read
};

namespace ErrorText {
// Passing text of the refresh: a client's signal strength is no number.
QString RssiValue();

// Passing texts of the MAC-name import.
QString NoAccess();
QString NoAuthentication();
QString NoImportFile();

// Texts of the export threads' conditions.
QString NoConnection();
QString TrafficExportFailed();
QString StateExportFailed();
// A database made by an earlier schema: what it cannot take until export/schema.sql is loaded.
QString NarrowAddressColumns(quint64 skipped);
QString NoHostIpv6Column();
// The retention setting's removal of old rows of traffic failed.
QString OldRowsNotRemoved();
// Several servers named: the export went on with another than the first.
QString ExportOnAnotherServer(const QString& server);

// Texts of the service's conditions.
// A file of the program's state that is no regular file: never read, moved aside.
QString NotAFile(const QString& file, const QString& kind, const QString& movedTo);
QString ConfigNotRead(const QString& keptAs); // keptAs empty: it could not be kept aside
// Values of rows that could not be read (the rows keep 0 there); keptAs as above.
QString ConfigValuesUnread(const std::vector<TUnreadValue>& unread, const QString& keptAs);
QString ConfigNotSaved(const QString& reason);
QString UnexportedNotRead(const QString& keptAs); // keptAs empty: it could not be kept aside
QString PortNotOpened(quint16 port, const QString& reason);
QString KernelDrops(quint16 port, quint64 dropped);

// Texts of the refresh's conditions: the hint while no local network is defined, and what
// the tables' bounds cost so far (empty when nothing).
QString NoLocalNetwork();
// Of the usage history (the service): its file was replaced or cannot be opened; writing
// fails (on a full disk, or otherwise) and what could not be written waits in memory, or
// beyond its bound was given up.
QString HistoryReplaced(const QString& file, const QString& why, const QString& keptAs);
QString HistoryNotOpened(const QString& file, const QString& why);
QString HistoryNotWritten(const QString& why, bool diskFull, qint64 rowsGivenUp);
QString TableLimits(const TTables::TLimitCounts& counts);
} // namespace ErrorText
