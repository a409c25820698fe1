// The detailed export's speed into a MariaDB server (bench/export.sh starts one): rows per
// second from a full queue, and on the same rows three references: one autocommitted insert
// per row, the mariadb client loading 1,000-row inserts from a file, and the mariadb client
// loading the rows as tab-separated lines with LOAD DATA LOCAL INFILE. Each is measured in
// ROUNDS rounds (3 unless given), each on an emptied table; the medians and their ratios
// close. With "export", only the export is measured; with "inserts" (a server that takes no
// bulk loads) the export beside the 1,000-row inserts. Several ports: the nodes of a
// cluster on loopback, named as one setting.
//   bench_export PORT[,PORT...] PASSWORD ROWS [ROUNDS [export|inserts]]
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
#include <algorithm>
#include <cstdio>

namespace {
struct TServer {
    QList<QByteArray> Ports; // several: the nodes of a cluster, named as one setting
    QByteArray Password;
    int Port() const { return Ports.first().toInt(); }
};

std::vector<FlowRecord> Flows(int count)
{
    std::vector<FlowRecord> flows;
    for (int i = 0; i < count; ++i)
        flows.push_back(FlowRecord{TAddress::V4(0x0A000001u + quint32(i % 250)),
                                   TAddress::V4(0xC6336401u), quint16(40000 + i % 20000), 443,
                                   40 + i % 1460});
    return flows;
}

TSettings Settings(const TServer& server)
{
    TSettings settings;
    QByteArrayList hosts;
    for (const QByteArray& port : server.Ports)
        hosts << "127.0.0.1:" + port;
    settings.DbHost = hosts.join(',');
    settings.DbPort = server.Ports.first();
    settings.DbUser = "tarvik";
    settings.DbPassword = server.Password;
    settings.ExportEnabled = true;
    settings.ExportDetailed = true;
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

double Median(std::vector<double> rates)
{
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

void Report(const char* what, double rate, const char* how)
{
    std::printf("%-28s %9.0f rows/s (%s, %lld in the table)\n", what, rate, how, TrafficRows());
    std::fflush(stdout);
}

// The export, from a full queue, in its batches.
double ExportRate(const TServer& server, const std::vector<FlowRecord>& flows)
{
    Query("truncate table traffic");
    TDaten daten;
    daten.ReplaceSettings(Settings(server));
    {
        const auto tables = daten.Lock();
        for (const FlowRecord& flow : flows)
            tables->QueueForExport(flow);
    }
    TExportDatabase db(QStringLiteral("export"));
    db.Open(daten.Settings());
    const bool loads = db.LoadsRows();
    TTrafficExport traffic("bench");
    QElapsedTimer timer;
    timer.start();
    const bool done = traffic.Run(daten, db, [] { return true; });
    const double rate = RowsPerSecond(qint64(flows.size()), timer);
    Report("detailed export:", rate,
           !done                     ? "FAILED"
           : loads && db.LoadsRows() ? "bulk loads"
                                     : "inserts");
    return rate;
}

// One autocommitted insert per row, as a naive exporter sends them.
void NaiveRate(const std::vector<FlowRecord>& flows)
{
    Query("truncate table traffic");
    const int rows = int(std::min<size_t>(flows.size(), 20000));
    QElapsedTimer timer;
    timer.start();
    QSqlQuery insert(QSqlDatabase::database(QStringLiteral("bench")));
    insert.prepare(QString::fromLatin1(
        TSqlStatement{Sql::DetailedTraffic, {Sql::DetailedTrafficRow(flows[0])}}.PreparedText()));
    for (int i = 0; i < rows; ++i) {
        const QVariantList values =
            TSqlStatement{Sql::DetailedTraffic, {Sql::DetailedTrafficRow(flows[size_t(i)])}}
                .BoundValues();
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values[v]);
        insert.exec();
    }
    std::printf("%-28s %9.0f rows/s (%d rows)\n", "one insert per row:", RowsPerSecond(rows, timer),
                rows);
}

// The rows as 1,000-row inserts and as tab-separated lines, in files for the client.
struct TClientFiles {
    QTemporaryDir Folder;
    QString Inserts = Folder.filePath(QStringLiteral("rows.sql"));
    QString Lines = Folder.filePath(QStringLiteral("rows.tsv"));

    explicit TClientFiles(const std::vector<FlowRecord>& flows)
    {
        QFile inserts(Inserts);
        inserts.open(QIODevice::WriteOnly);
        for (size_t first = 0; first < flows.size(); first += 1000) {
            TSqlStatement insert{Sql::DetailedTraffic, {}};
            for (size_t i = first; i < std::min(flows.size(), first + 1000); ++i)
                insert.Rows.push_back(Sql::DetailedTrafficRow(flows[i]));
            inserts.write(insert.PlainText() + ";\n");
        }
        QFile lines(Lines);
        lines.open(QIODevice::WriteOnly);
        lines.write(Sql::DetailedTrafficLoad(flows).Lines);
    }
};

// The mariadb client, with standard input from a file or none.
double ClientRate(const TServer& server, qint64 rows, const QString& input,
                  const QStringList& arguments)
{
    Query("truncate table traffic");
    QProcess mariadb;
    if (!input.isEmpty())
        mariadb.setStandardInputFile(input);
    QElapsedTimer timer;
    timer.start();
    mariadb.start(QStringLiteral("mariadb"),
                  QStringList{QStringLiteral("--no-defaults"), QStringLiteral("-h127.0.0.1"),
                              QStringLiteral("-P%1").arg(server.Port()), QStringLiteral("-utarvik"),
                              QStringLiteral("-p") + QString::fromLatin1(server.Password)} +
                      arguments + QStringList{QStringLiteral("tarvik")});
    mariadb.waitForFinished(600000);
    return RowsPerSecond(rows, timer);
}

double InsertsRate(const TServer& server, const TClientFiles& files, qint64 rows)
{
    const double rate = ClientRate(server, rows, files.Inserts, {});
    Report("mariadb, 1,000-row inserts:", rate, "from a file");
    return rate;
}

double LoadRate(const TServer& server, const TClientFiles& files, qint64 rows)
{
    const double rate = ClientRate(server, rows, {},
                                   {QStringLiteral("--local-infile=1"), QStringLiteral("-e"),
                                    QStringLiteral("load data local infile '%1' into table traffic "
                                                   "(oktets,srcip,dstip,srcport,dstport) "
                                                   "set zeit = curtime(), datum = curdate()")
                                        .arg(files.Lines)});
    Report("mariadb, LOAD DATA:", rate, "from a file");
    return rate;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(
            stderr, "usage: bench_export PORT[,PORT...] PASSWORD ROWS [ROUNDS [export|inserts]]\n");
        return 1;
    }
    const TServer server{QByteArray(argv[1]).split(','), argv[2]};
    const int rows = QByteArray(argv[3]).toInt();
    const int rounds = argc > 4 ? std::max(1, QByteArray(argv[4]).toInt()) : 3;
    const QByteArray mode = argc > 5 ? QByteArray(argv[5]) : QByteArray();
    const bool exportOnly = mode == "export";
    const bool withoutLoads = mode == "inserts"; // the server refuses bulk loads
    const std::vector<FlowRecord> flows = Flows(rows);

    QSqlDatabase reader =
        QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("bench"));
    reader.setHostName(QStringLiteral("127.0.0.1"));
    reader.setPort(server.Port());
    reader.setUserName(QStringLiteral("tarvik"));
    reader.setPassword(QString::fromLatin1(server.Password));
    reader.setDatabaseName(QStringLiteral("tarvik"));
    if (!reader.open()) {
        std::fprintf(stderr, "bench_export: no connection\n");
        return 1;
    }

    std::vector<double> exports;
    std::vector<double> inserts;
    std::vector<double> loads;
    const TClientFiles files(exportOnly ? std::vector<FlowRecord>{} : flows);
    for (int round = 0; round < rounds; ++round) {
        exports.push_back(ExportRate(server, flows));
        if (exportOnly)
            continue;
        inserts.push_back(InsertsRate(server, files, rows));
        if (!withoutLoads)
            loads.push_back(LoadRate(server, files, rows));
    }
    if (withoutLoads) {
        std::printf("median of %d: detailed export %.0f, 1,000-row inserts %.0f rows/s; "
                    "export / 1,000-row inserts: %.2f\n",
                    rounds, Median(exports), Median(inserts), Median(exports) / Median(inserts));
        return 0;
    }
    if (exportOnly) {
        std::printf("median of %d: detailed export %.0f rows/s\n", rounds, Median(exports));
        return 0;
    }
    NaiveRate(flows);
    const double exportRate = Median(exports);
    const double insertRate = Median(inserts);
    const double loadRate = Median(loads);
    std::printf("median of %d: detailed export %.0f, 1,000-row inserts %.0f, LOAD DATA %.0f "
                "rows/s\n",
                rounds, exportRate, insertRate, loadRate);
    std::printf("export / LOAD DATA: %.2f, export / 1,000-row inserts: %.2f\n",
                exportRate / loadRate, exportRate / insertRate);
    return 0;
}
