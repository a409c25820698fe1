// The detailed export's speed into a MariaDB server (bench/export.sh starts one): rows per
// second from a full queue, and on the same rows two references: one autocommitted insert
// per row, and the mariadb client loading 1,000-row inserts from a file.
//   bench_export PORT PASSWORD ROWS
#include "core/Data.h"
#include "export/Database.h"
#include "export/TrafficExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {
std::vector<FlowRecord> Flows(int count)
{
    std::vector<FlowRecord> flows;
    for (int i = 0; i < count; ++i)
        flows.push_back(FlowRecord{0x0A000001u + quint32(i % 250), 0xC6336401u,
                                   quint16(40000 + i % 20000), 443, 40 + i % 1460});
    return flows;
}

TSettings Settings(int port, const QByteArray& password)
{
    TSettings settings;
    settings.DbHost = "127.0.0.1";
    settings.DbPort = QByteArray::number(port);
    settings.DbUser = "tarvik";
    settings.DbPassword = password;
    settings.ExportEnabled = true;
    return settings;
}

QSqlQuery Query(const char* sql)
{
    QSqlQuery query(QSqlDatabase::database(QStringLiteral("bench")));
    query.exec(QString::fromLatin1(sql));
    return query;
}

qint64 TrafficRows()
{
    QSqlQuery query = Query("select count(*) from traffic");
    return query.next() ? query.value(0).toLongLong() : -1;
}

double RowsPerSecond(qint64 rows, const QElapsedTimer& timer)
{
    return double(rows) * 1e9 / double(timer.nsecsElapsed());
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_export PORT PASSWORD ROWS\n");
        return 1;
    }
    const int port = QByteArray(argv[1]).toInt();
    const QByteArray password = argv[2];
    const int rows = QByteArray(argv[3]).toInt();
    const std::vector<FlowRecord> flows = Flows(rows);

    QSqlDatabase reader =
        QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench"));
    reader.setHostName(QStringLiteral("127.0.0.1"));
    reader.setPort(port);
    reader.setUserName(QStringLiteral("tarvik"));
    reader.setPassword(QString::fromLatin1(password));
    reader.setDatabaseName(QStringLiteral("tarvik"));
    if (!reader.open()) {
        std::fprintf(stderr, "bench_export: no connection\n");
        return 1;
    }

    // The export, from a full queue, in its batches.
    Query("delete from traffic");
    TDaten daten;
    daten.ReplaceSettings(Settings(port, password));
    {
        const auto tables = daten.Lock();
        for (const FlowRecord& flow : flows)
            tables->QueueForExport(flow);
    }
    {
        TExportDatabase db(QStringLiteral("export"));
        db.Open(daten.Settings());
        TTrafficExport traffic("bench");
        QElapsedTimer timer;
        timer.start();
        const bool done = traffic.Run(daten, db, [] { return true; });
        const double rate = RowsPerSecond(rows, timer);
        std::printf("detailed export:            %9.0f rows/s (%d rows, %s, %lld in the table)\n",
                    rate, rows, done ? "done" : "FAILED", TrafficRows());
    }

    // One autocommitted insert per row, as a naive exporter sends them.
    Query("delete from traffic");
    const int naiveRows = std::min(rows, 20000);
    {
        QElapsedTimer timer;
        timer.start();
        QSqlQuery insert(reader);
        insert.prepare(QString::fromLatin1(
            TSqlStatement{Sql::DetailedTraffic, {Sql::DetailedTrafficRow(flows[0])}}
                .PreparedText()));
        for (int i = 0; i < naiveRows; ++i) {
            const QVariantList values =
                TSqlStatement{Sql::DetailedTraffic, {Sql::DetailedTrafficRow(flows[size_t(i)])}}
                    .BoundValues();
            for (int v = 0; v < values.size(); ++v)
                insert.bindValue(v, values[v]);
            insert.exec();
        }
        std::printf("one insert per row:         %9.0f rows/s (%d rows)\n",
                    RowsPerSecond(naiveRows, timer), naiveRows);
    }

    // The mariadb client with 1,000-row inserts from a file.
    Query("delete from traffic");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.sql"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        for (int first = 0; first < rows; first += 1000) {
            TSqlStatement insert{Sql::DetailedTraffic, {}};
            for (int i = first; i < std::min(rows, first + 1000); ++i)
                insert.Rows.push_back(Sql::DetailedTrafficRow(flows[size_t(i)]));
            file.write(insert.PlainText() + ";\n");
        }
    }
    {
        QProcess client;
        client.setStandardInputFile(path);
        QElapsedTimer timer;
        timer.start();
        client.start(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                      QStringLiteral("-P%1").arg(port), QStringLiteral("-utarvik"),
                      QStringLiteral("-p") + QString::fromLatin1(password),
                      QStringLiteral("tarvik")});
        client.waitForFinished(600000);
        std::printf("mariadb, 1,000-row inserts: %9.0f rows/s (%lld in the table)\n",
                    RowsPerSecond(rows, timer), TrafficRows());
    }
    return 0;
}
