// The throwaway MariaDB server the tests of the export use: CTest starts it before them
// and stops it after them (scripts/local-mariadb.sh); its folder, port and password come
// in the environment. Tests read it through a connection of their own.
#pragma once

#include "core/Settings.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <csignal>

namespace TestServer {
inline QString Folder()
{
    return qEnvironmentVariable("TARVIK_TEST_DB_FOLDER");
}

inline int Port()
{
    return qEnvironmentVariableIntValue("TARVIK_TEST_DB_PORT");
}

inline QByteArray Password()
{
    return qgetenv("TARVIK_TEST_DB_PASSWORD");
}

// Export settings that reach the server.
inline TSettings Settings()
{
    TSettings settings;
    settings.DbHost = "127.0.0.1";
    settings.DbPort = QByteArray::number(Port());
    settings.DbUser = "tarvik";
    settings.DbPassword = Password();
    settings.DbName = "tarvik";
    settings.ExportEnabled = true;
    settings.ExportIntervalSec = 0;
    return settings;
}

// Runs scripts/local-mariadb.sh with the command on the test server.
inline bool Script(const QString& command)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral("bash"),
                 {QStringLiteral(TARVIK_SOURCE "/scripts/local-mariadb.sh"), command, Folder(),
                  QString::number(Port()), QString::fromLatin1(Password())});
    return script.waitForFinished(60000) && script.exitCode() == 0;
}

// Runs a statement as the server's root, through its socket.
inline bool AsRoot(const QString& sql)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"),
                  QStringLiteral("--socket=") + Folder() + QStringLiteral("/mariadbd.sock"),
                  QStringLiteral("--user=root"), QStringLiteral("-e"), sql});
    return client.waitForFinished(60000) && client.exitCode() == 0;
}

// Loads export/schema.sql (or another schema file) into a database as the server's root, as
// an administrator would.
inline bool LoadSchema(const QString& database,
                       const QString& file = QStringLiteral(TARVIK_SOURCE "/export/schema.sql"))
{
    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.setStandardInputFile(file);
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"),
                  QStringLiteral("--socket=") + Folder() + QStringLiteral("/mariadbd.sock"),
                  QStringLiteral("--user=root"), database});
    return client.waitForFinished(60000) && client.exitCode() == 0;
}

// Whether the server takes LOAD DATA LOCAL INFILE from new statements (MariaDB does by
// default, MySQL does not).
inline bool AllowBulkLoads(bool allowed)
{
    return AsRoot(QStringLiteral("set global local_infile = %1").arg(allowed ? 1 : 0));
}

inline qint64 Pid()
{
    QFile file(Folder() + QStringLiteral("/mariadbd.pid"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// The tests' own connection, opened again whenever the server was restarted.
inline QSqlDatabase Reader()
{
    const QString name = QStringLiteral("test reader");
    QSqlDatabase db = QSqlDatabase::contains(name)
                          ? QSqlDatabase::database(name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (!db.isOpen() || !QSqlQuery(db).exec(QStringLiteral("select 1"))) {
        db.close();
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(Port());
        db.setUserName(QStringLiteral("tarvik"));
        db.setPassword(QString::fromLatin1(Password()));
        db.setDatabaseName(QStringLiteral("tarvik"));
        db.open();
    }
    return db;
}

// The rows of a query, each a list of its values.
inline QList<QVariantList> Rows(const QString& sql)
{
    QSqlQuery query(Reader());
    QList<QVariantList> rows;
    if (!query.exec(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return rows;
    }
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// The same as texts, as the server stores them: numbers in decimal.
inline QList<QByteArrayList> Texts(const QString& sql)
{
    QList<QByteArrayList> texts;
    for (const QVariantList& row : Rows(sql)) {
        QByteArrayList values;
        for (const QVariant& value : row)
            values << value.toByteArray();
        texts << values;
    }
    return texts;
}

inline QVariant Value(const QString& sql)
{
    const QList<QVariantList> rows = Rows(sql);
    return rows.isEmpty() || rows[0].isEmpty() ? QVariant() : rows[0][0];
}

inline bool Exec(const QString& sql)
{
    return QSqlQuery(Reader()).exec(sql);
}
} // namespace TestServer
