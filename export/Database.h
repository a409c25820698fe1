// One export thread's connection to the MySQL or MariaDB server, through Qt's QMYSQL
// driver. Everything but Cancel() is called on the thread that owns the connection.
#pragma once

#include "core/FlowRecord.h"
#include "core/Settings.h"
#include "export/Statements.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

// Where a connection goes: the setting "Server Host or IP" names one server or several,
// separated by commas, each with ":port" where it differs from the port setting. One
// server is given to the client library as host and port; several as its list of
// "host:port" entries, each with its port written out, of which it takes the first that
// answers.
struct TConnectionTarget {
    QString Host;
    int Port = 0;
    bool operator==(const TConnectionTarget&) const = default;
};
TConnectionTarget ConnectionTarget(const TSettings& settings);

class TExportDatabase {
public:
    // How a transaction ended.
    enum Outcome {
        Committed,
        Failed,  // rolled back: nothing of it is in the database
        Unknown, // the connection broke while it committed: it may or may not be in
    };

    // name: the connection's name, one per thread.
    explicit TExportDatabase(QString name);
    ~TExportDatabase();
    TExportDatabase(const TExportDatabase&) = delete;
    TExportDatabase& operator=(const TExportDatabase&) = delete;

    // Opens the connection with the settings' host, port, user, password and database;
    // gives up after a few seconds.
    bool Open(const TSettings& settings);
    bool IsOpen() const;
    void Close();
    // Whether the last failure lost the connection (server gone, restarted, timed out).
    bool ConnectionLost() const { return m_lost; }
    QString LastError() const { return m_lastError; }

    // Runs the statements in one transaction. When mark is given, the transaction also
    // records (session, batch) in the table exportmark, so that after a commit whose
    // answer was lost, MarkedBatch() tells whether it went in.
    using Mark = std::optional<std::pair<QByteArray, quint64>>;
    Outcome Transaction(const std::vector<TSqlStatement>& statements, Mark mark = std::nullopt);
    // The same for a bulk load.
    Outcome Transaction(const TSqlLoad& load, Mark mark = std::nullopt);
    // Whether this connection sends rows as bulk loads: until the server refuses one (as
    // MySQL does by default). Asked again on the next connection.
    bool LoadsRows() const { return !m_loadRefused; }
    // What the database's tables hold, as read when the connection opened: traffic's address
    // columns wide enough for an IPv6 address, and akteth's column of IPv6 addresses (a
    // database made by an earlier schema has neither).
    bool TakesIpv6Flows() const { return m_wideAddresses; }
    bool HasHostIpv6Column() const { return m_hostIpv6Column; }
    // Whether the server executes a prepared statement for many rows at once (MariaDB's
    // bulk execution): then the flows go that way where it takes no bulk loads.
    bool InsertsInBulk() const { return m_bulkInserts; }
    // The flows as rows of traffic in one transaction, with the batch's mark.
    Outcome Transaction(const std::vector<FlowRecord>& flows, Mark mark);
    // Removes at most rows rows of the table traffic of days before day, committed at once;
    // the number removed, or nothing when the server refused.
    std::optional<qint64> RemoveTrafficBefore(QDate day, int rows);
    // The server the connection reached, "host:port": with several servers named, the
    // client library takes the first that answers.
    const QString& Server() const { return m_server; }
    // Reads them again while the database lacks either: it may have been brought up to date
    // since (export/schema.sql loaded while the collector runs).
    void InspectOutdatedSchema();
    // The last batch the session committed, 0 for none; nothing when it cannot be read.
    std::optional<quint64> MarkedBatch(const QByteArray& session);

    // From any thread: a call that waits for the server returns at once, failing.
    void Cancel();

private:
    Outcome InTransaction(const std::function<bool()>& statements, Mark mark);
    Outcome Settled(const Mark::value_type& mark);
    bool Exec(const TSqlStatement& statement);
    bool Exec(const TSqlLoad& load);
    void NoteFailure(const class QSqlError& error);
    void InspectSchema();
    void NoteServer(struct st_mysql* mysql);
    void ReadCausally();
    bool ExecBulk(const std::vector<FlowRecord>& flows);
    void NoteBulkFailure();
    void CloseBulk();
    void ServeLoadsFromMemory(struct st_mysql* mysql);
    // The client library's calls when the server asks for a file.
    static int LoadOpen(void** source, const char* file, void* self);
    static int LoadRead(void* source, char* buffer, unsigned int size);
    static void LoadClose(void* source);
    static int LoadError(void* source, char* message, unsigned int size);

    QString m_name;
    // Statements prepared on this connection, by their text: a full batch has the same
    // text each time, so it is prepared once.
    QHash<QByteArray, QSqlQuery> m_prepared;
    QString m_lastError;
    bool m_lost = false;
    bool m_loadRefused = false;
    bool m_wideAddresses = true;
    bool m_hostIpv6Column = true;
    QString m_server;
    const TSqlLoad* m_loading = nullptr; // the bulk load under way
    qsizetype m_loaded = 0;              // how much of its lines the server has
    bool m_otherFileAsked = false;
    std::mutex m_socketLock;                // guards m_socket between the owner and Cancel()
    int m_socket = -1;                      // the connection's socket while it is open
    struct st_mysql* m_mysql = nullptr;     // the client library's connection while open
    struct st_mysql_stmt* m_bulk = nullptr; // the prepared bulk insert, once made
    bool m_bulkInserts = false;
    bool m_cancelled = false;
};
