// One export thread's connection to the MySQL or MariaDB server.
#include "export/Database.h"

#include "core/DisplayText.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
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
} // namespace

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
    db.setHostName(DisplayText(settings.DbHost));
    db.setPort(settings.DbPort.toInt());
    db.setUserName(DisplayText(settings.DbUser));
    db.setPassword(DisplayText(settings.DbPassword));
    db.setDatabaseName(DisplayText(settings.DbName));
    // A server that does not answer is given up after a few seconds; one that stops
    // answering in the middle of a statement after half a minute.
    db.setConnectOptions(QStringLiteral(
        "MYSQL_OPT_CONNECT_TIMEOUT=3;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));
    m_lost = false;
    if (!db.open()) {
        NoteFailure(db.lastError());
        m_lost = true;
        return false;
    }
    const QVariant handle = db.driver()->handle();
    // The driver's handle is the client library's MYSQL*, under either of its names.
    const char* type = handle.isValid() ? handle.typeName() : "";
    if (qstrcmp(type, "MYSQL*") == 0 || qstrcmp(type, "st_mysql*") == 0) {
        MYSQL* mysql = *static_cast<MYSQL* const*>(handle.data());
        const std::lock_guard lock(m_socketLock);
        m_socket = mysql ? int(mysql_get_socket(mysql)) : -1;
        if (m_cancelled && m_socket >= 0)
            ::shutdown(m_socket, SHUT_RDWR);
    }
    return true;
}

bool TExportDatabase::IsOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void TExportDatabase::Close()
{
    m_prepared.clear();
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

TExportDatabase::Outcome
TExportDatabase::Transaction(const std::vector<TSqlStatement>& statements,
                             std::optional<std::pair<QByteArray, quint64>> mark)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction()) {
        NoteFailure(db.lastError());
        return Failed;
    }
    bool done = true;
    for (const TSqlStatement& statement : statements) {
        done = Exec(statement);
        if (!done)
            break;
    }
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
        return m_lost ? Unknown : Failed;
    }
    return Committed;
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
