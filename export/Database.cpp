// One export thread's connection to the MySQL or MariaDB server.
#include "export/Database.h"

#include "core/DisplayText.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <mysql.h>
#include <sys/socket.h>

namespace {
constexpr qsizetype kPreparedKept = 8;

// Error numbers of the client library and the server that mean the connection is gone.
bool MeansConnectionLost(const QString& code)
{
    static const QStringList lost{QStringLiteral("2002"), QStringLiteral("2003"),
                                  QStringLiteral("2006"), QStringLiteral("2013"),
                                  QStringLiteral("2055"), QStringLiteral("1053"),
                                  QStringLiteral("1927"), QStringLiteral("4031")};
    return lost.contains(code);
}

// Error numbers that mean the server, or its client library, takes no bulk load.
bool MeansLoadRefused(const QString& code)
{
    static const QStringList refused{QStringLiteral("1148"), QStringLiteral("2068"),
                                     QStringLiteral("3948"), QStringLiteral("4166")};
    return refused.contains(code);
}

// Whether the server is a MariaDB server that executes a prepared statement for arrays of
// values (MySQL's servers do not).
bool TakesBulkExecution(MYSQL* mysql)
{
    unsigned long capabilities = 0;
    unsigned long extended = 0;
    return mysql &&
           mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) == 0 &&
           mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) ==
               0 &&
           !(capabilities & CLIENT_MYSQL) &&
           (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
}

// The client library's number for an error of its own.
constexpr int kClientError = 2000;
} // namespace

namespace {
// "host", "host:port", "[v6]:port" or a bare IPv6 address: the host and the port, if any.
std::pair<QString, QString> HostAndPort(const QString& entry)
{
    if (entry.startsWith(QLatin1Char('['))) {
        const qsizetype end = entry.indexOf(QLatin1Char(']'));
        const QString rest = entry.mid(end + 1);
        return {entry.left(end + 1), rest.startsWith(QLatin1Char(':')) ? rest.mid(1) : QString()};
    }
    if (entry.count(QLatin1Char(':')) != 1)
        return {entry, {}};
    return {entry.section(QLatin1Char(':'), 0, 0), entry.section(QLatin1Char(':'), 1)};
}
} // namespace

TConnectionTarget ConnectionTarget(const TSettings& settings)
{
    const int port = settings.DbPort.trimmed().toInt();
    QStringList entries = DisplayText(settings.DbHost).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& entry : entries)
        entry = entry.trimmed();
    if (entries.size() <= 1) {
        const auto [host, own] = HostAndPort(entries.value(0));
        return {host, own.isEmpty() ? port : own.toInt()};
    }
    for (QString& entry : entries) {
        const auto [host, own] = HostAndPort(entry);
        entry = host + QLatin1Char(':') + (own.isEmpty() ? QString::number(port) : own);
    }
    return {entries.join(QLatin1Char(',')), port};
}

TExportDatabase::TExportDatabase(QString name)
    : m_name(std::move(name))
{
}

TExportDatabase::~TExportDatabase()
{
    Close();
    QSqlDatabase::removeDatabase(m_name);
}

bool TExportDatabase::Open(const TSettings& settings)
{
    {
        const std::lock_guard lock(m_socketLock);
        if (m_cancelled)
            return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(m_name)
                          ? QSqlDatabase::database(m_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    const TConnectionTarget target = ConnectionTarget(settings);
    db.setHostName(target.Host);
    db.setPort(target.Port);
    db.setUserName(DisplayText(settings.DbUser));
    db.setPassword(DisplayText(settings.DbPassword));
    db.setDatabaseName(DisplayText(settings.DbName));
    // A server that does not answer is given up after a few seconds; one that stops
    // answering in the middle of a statement after half a minute.
    db.setConnectOptions(QStringLiteral(
        "MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));
    m_lost = false;
    m_loadRefused = true; // until the connection serves loads from memory
    if (!db.open()) {
        NoteFailure(db.lastError());
        m_lost = true;
        return false;
    }
    InspectSchema();
    ReadCausally();
    const QVariant handle = db.driver()->handle();
    // The driver's handle is the client library's MYSQL*, under either of its names.
    const char* type = handle.isValid() ? handle.typeName() : "";
    if (qstrcmp(type, "MYSQL*") == 0 || qstrcmp(type, "st_mysql*") == 0) {
        MYSQL* mysql = *static_cast<MYSQL* const*>(handle.data());
        ServeLoadsFromMemory(mysql);
        NoteServer(mysql);
        m_mysql = mysql;
        m_bulkInserts = TakesBulkExecution(mysql);
        const std::lock_guard lock(m_socketLock);
        m_socket = mysql ? int(mysql_get_socket(mysql)) : -1;
        if (m_cancelled && m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    return true;
}

std::optional<qint64> TExportDatabase::RemoveTrafficBefore(QDate day, int rows)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    // The limit is the program's own number; the day goes as a bound value.
    if (!query.prepare(QStringLiteral("delete from traffic where datum < ? limit %1").arg(rows))) {
        NoteFailure(query.lastError());
        return std::nullopt;
    }
    query.bindValue(0, day);
    if (!query.exec()) {
        NoteFailure(query.lastError());
        return std::nullopt;
    }
    return query.numRowsAffected();
}

void TExportDatabase::NoteServer(MYSQL* mysql)
{
    const char* host = nullptr;
    unsigned int port = 0;
    if (mysql && mariadb_get_infov(mysql, MARIADB_CONNECTION_HOST, &host) == 0 && host &&
        mariadb_get_infov(mysql, MARIADB_CONNECTION_PORT, &port) == 0)
        m_server = QString::fromLocal8Bit(host) + QLatin1Char(':') + QString::number(port);
}

// In a Galera cluster a node applies what another committed a moment later. After a move
// to another node, the mark of a batch whose commit was cut off must be read as the
// cluster committed it: reads wait until the node has applied everything before them. A
// server without Galera refuses or ignores the setting; nothing else depends on it.
void TExportDatabase::ReadCausally()
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    query.exec(QStringLiteral("set session wsrep_sync_wait = 1"));
}

void TExportDatabase::InspectOutdatedSchema()
{
    if (!m_wideAddresses || !m_hostIpv6Column)
        InspectSchema();
}

void TExportDatabase::InspectSchema()
{
    m_wideAddresses = true;
    m_hostIpv6Column = false;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.exec(QStringLiteral(
            "select column_name, character_maximum_length from information_schema.columns "
            "where table_schema = database() and ((table_name = 'traffic' and column_name in "
            "('srcip', 'dstip')) or (table_name = 'akteth' and column_name = 'ipv6'))")))
        return;
    while (query.next()) {
        if (query.value(0).toString().compare(QStringLiteral("ipv6"), Qt::CaseInsensitive) == 0)
            m_hostIpv6Column = true;
        else if (query.value(1).toLongLong() < TAddress::kTextMax)
            m_wideAddresses = false;
    }
}

// The server asks for a bulk load's file by its name; the client library would read it
// from disk. Here it gets the lines of the load under way, and only under the name the
// load gave: a request at any other time or for any other file is refused.
void TExportDatabase::ServeLoadsFromMemory(MYSQL* mysql)
{
    if (!mysql)
        return;
    mysql_set_local_infile_handler(mysql, LoadOpen, LoadRead, LoadClose, LoadError, this);
    m_loadRefused = false;
}

int TExportDatabase::LoadOpen(void** source, const char* file, void* self)
{
    auto* db = static_cast<TExportDatabase*>(self);
    *source = db;
    db->m_loaded = 0;
    db->m_otherFileAsked = !db->m_loading || qstrcmp(file, Sql::LoadedFile) != 0;
    return db->m_otherFileAsked ? 1 : 0;
}

int TExportDatabase::LoadRead(void* source, char* buffer, unsigned int size)
{
    auto* db = static_cast<TExportDatabase*>(source);
    const QByteArray& lines = db->m_loading->Lines;
    const qsizetype part = std::min(qsizetype(size), lines.size() - db->m_loaded);
    std::memcpy(buffer, lines.constData() + db->m_loaded, size_t(part));
    db->m_loaded += part;
    return int(part);
}

void TExportDatabase::LoadClose(void*) {}

int TExportDatabase::LoadError(void* source, char* message, unsigned int size)
{
    const auto* db = static_cast<TExportDatabase*>(source);
    qsnprintf(message, size, "%s",
              db && db->m_otherFileAsked ? "the server asked for a file that was not sent"
                                         : "the rows could not be sent");
    return kClientError;
}

bool TExportDatabase::IsOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void TExportDatabase::Close()
{
    m_prepared.clear();
    CloseBulk();
    m_mysql = nullptr;
    {
        const std::lock_guard lock(m_socketLock);
        m_socket = -1;
    }
    if (QSqlDatabase::contains(m_name))
        QSqlDatabase::database(m_name, false).close();
}

void TExportDatabase::Cancel()
{
    const std::lock_guard lock(m_socketLock);
    m_cancelled = true;
    // The socket stays ours until Close() takes it back under the same lock, so this
    // never reaches a descriptor that has been reused meanwhile.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void TExportDatabase::NoteFailure(const QSqlError& error)
{
    m_lastError = error.text();
    if (MeansConnectionLost(error.nativeErrorCode()) || error.type() == QSqlError::ConnectionError)
        m_lost = true;
    const std::lock_guard lock(m_socketLock);
    if (m_cancelled)
        m_lost = true;
}

bool TExportDatabase::Exec(const TSqlStatement& statement)
{
    if (statement.Rows.empty()) {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        const bool done = query.exec(QString::fromLatin1(statement.FirstLine));
        if (!done)
            NoteFailure(query.lastError());
        return done;
    }
    const QByteArray text = statement.PreparedText();
    auto prepared = m_prepared.find(text);
    if (prepared == m_prepared.end()) {
        // Batches that are not full have texts of their own; the server keeps a limited
        // number of prepared statements for all its clients.
        if (m_prepared.size() >= kPreparedKept)
            m_prepared.clear();
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        if (!query.prepare(QString::fromLatin1(text))) {
            NoteFailure(query.lastError());
            return false;
        }
        prepared = m_prepared.insert(text, std::move(query));
    }
    QSqlQuery& query = *prepared;
    const QVariantList values = statement.BoundValues();
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    if (query.exec())
        return true;
    NoteFailure(query.lastError());
    m_prepared.erase(prepared); // prepared again next time
    return false;
}

bool TExportDatabase::Exec(const TSqlLoad& load)
{
    m_loading = &load;
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    const bool done = query.exec(QString::fromLatin1(load.Statement));
    m_loading = nullptr;
    if (done)
        return true;
    NoteFailure(query.lastError());
    if (MeansLoadRefused(query.lastError().nativeErrorCode()))
        m_loadRefused = true;
    return false;
}

TExportDatabase::Outcome TExportDatabase::Transaction(const std::vector<TSqlStatement>& statements,
                                                      Mark mark)
{
    return InTransaction(
        [&] {
            return std::all_of(statements.begin(), statements.end(),
                               [this](const TSqlStatement& statement) { return Exec(statement); });
        },
        std::move(mark));
}

TExportDatabase::Outcome TExportDatabase::Transaction(const std::vector<FlowRecord>& flows,
                                                      Mark mark)
{
    return InTransaction([&] { return ExecBulk(flows); }, std::move(mark));
}

// One prepared statement of one row, executed with arrays of values, a column each: the
// server inserts them all in one go. Numbers go as numbers, addresses as their texts.
bool TExportDatabase::ExecBulk(const std::vector<FlowRecord>& flows)
{
    if (!m_mysql || flows.empty())
        return flows.empty();
    if (!m_bulk) {
        m_bulk = mysql_stmt_init(m_mysql);
        if (!m_bulk || mysql_stmt_prepare(m_bulk, Sql::DetailedTrafficBulk,
                                          std::strlen(Sql::DetailedTrafficBulk)) != 0) {
            NoteBulkFailure();
            return false;
        }
    }
    const size_t n = flows.size();
    std::vector<unsigned long long> bytes(n);
    std::vector<unsigned short> srcPorts(n), dstPorts(n);
    std::vector<char> texts(n * 2 * TAddress::kTextMax);
    std::vector<char*> src(n), dst(n);
    std::vector<unsigned long> srcLength(n), dstLength(n);
    for (size_t i = 0; i < n; ++i) {
        const FlowRecord& flow = flows[i];
        bytes[i] = static_cast<unsigned long long>(flow.Bytes);
        srcPorts[i] = flow.SrcPort;
        dstPorts[i] = flow.DstPort;
        src[i] = texts.data() + i * 2 * TAddress::kTextMax;
        dst[i] = src[i] + TAddress::kTextMax;
        srcLength[i] = static_cast<unsigned long>(flow.SrcAddr.Write(src[i]));
        dstLength[i] = static_cast<unsigned long>(flow.DstAddr.Write(dst[i]));
    }
    MYSQL_BIND bind[5];
    std::memset(bind, 0, sizeof bind);
    bind[0].buffer_type = MYSQL_TYPE_LONGLONG;
    bind[0].buffer = bytes.data();
    bind[0].is_unsigned = 1;
    bind[1].buffer_type = MYSQL_TYPE_STRING;
    bind[1].buffer = src.data();
    bind[1].length = srcLength.data();
    bind[2].buffer_type = MYSQL_TYPE_STRING;
    bind[2].buffer = dst.data();
    bind[2].length = dstLength.data();
    bind[3].buffer_type = MYSQL_TYPE_SHORT;
    bind[3].buffer = srcPorts.data();
    bind[3].is_unsigned = 1;
    bind[4].buffer_type = MYSQL_TYPE_SHORT;
    bind[4].buffer = dstPorts.data();
    bind[4].is_unsigned = 1;
    unsigned int rows = static_cast<unsigned int>(n);
    if (mysql_stmt_attr_set(m_bulk, STMT_ATTR_ARRAY_SIZE, &rows) != 0 ||
        mysql_stmt_bind_param(m_bulk, bind) != 0 || mysql_stmt_execute(m_bulk) != 0) {
        NoteBulkFailure();
        return false;
    }
    return true;
}

void TExportDatabase::NoteBulkFailure()
{
    const unsigned int code = m_bulk ? mysql_stmt_errno(m_bulk) : mysql_errno(m_mysql);
    m_lastError = QString::fromLocal8Bit(m_bulk ? mysql_stmt_error(m_bulk) : mysql_error(m_mysql));
    if (MeansConnectionLost(QString::number(code)))
        m_lost = true;
    {
        const std::lock_guard lock(m_socketLock);
        if (m_cancelled)
            m_lost = true;
    }
    // Made again for the next batch; a server that refuses it gets the multi-row inserts.
    CloseBulk();
    if (!m_lost && code != 0 && code < 2000)
        return; // the server refused these rows, not the way of sending them
    if (!m_lost)
        m_bulkInserts = false;
}

void TExportDatabase::CloseBulk()
{
    if (m_bulk)
        mysql_stmt_close(m_bulk);
    m_bulk = nullptr;
}

TExportDatabase::Outcome TExportDatabase::Transaction(const TSqlLoad& load, Mark mark)
{
    return InTransaction([&] { return Exec(load); }, std::move(mark));
}

TExportDatabase::Outcome TExportDatabase::InTransaction(const std::function<bool()>& statements,
                                                        Mark mark)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction()) {
        NoteFailure(db.lastError());
        return Failed;
    }
    bool done = statements();
    if (done && mark) // the session's row keeps its last batch
        done = Exec(
            TSqlStatement{"replace into exportmark (session,batch)",
                          {{TSqlValue::Txt(mark->first), TSqlValue::Num(qint64(mark->second))}}});
    if (!done) {
        if (!m_lost)
            db.rollback();
        return Failed;
    }
    if (!db.commit()) {
        NoteFailure(db.lastError());
        if (m_lost)
            return Unknown;
        // The server refused the commit but may keep the transaction open: the next one
        // would begin by committing it, and the batch, sent again, would land twice.
        db.rollback();
        return mark ? Settled(*mark) : Failed;
    }
    return Committed;
}

// A commit answered with an error may have been applied all the same (the server committed,
// then failed on the way back): the session's mark tells, before anything is sent again.
TExportDatabase::Outcome TExportDatabase::Settled(const Mark::value_type& mark)
{
    const std::optional<quint64> marked = MarkedBatch(mark.first);
    if (!marked)
        return Unknown;
    return *marked >= mark.second ? Committed : Failed;
}

std::optional<quint64> TExportDatabase::MarkedBatch(const QByteArray& session)
{
    QSqlQuery query(QSqlDatabase::database(m_name, false));
    if (!query.prepare(QStringLiteral("select batch from exportmark where session = ?")))
        return std::nullopt;
    query.addBindValue(session);
    if (!query.exec()) {
        NoteFailure(query.lastError());
        return std::nullopt;
    }
    return query.next() ? query.value(0).toULongLong() : 0;
}
