// The collector as a whole with the detailed export on (bench/export-soak.sh starts the
// database): its window, listeners and export threads, fed RATE flows/s by the project's
// load generator for SECONDS. Prints resident memory, the export queue and the refresh tick
// over time, then whether every flow reached the table traffic (then exit status 0) or not
// (1). It empties the table traffic first.
//   bench_program_export PORT PASSWORD RATE SECONDS FLOWGEN
#include "app/Program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Reads the VmRSS line of /proc/self/status and returns its number, which that file gives in kB:
// "VmRSS:\t  51234 kB" becomes "\t  51234 kB" after the six-character key, "51234 kB" once
// trimmed, and 51234 as its first space-separated token.
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    // Reached when no VmRSS line was read, which includes the case where the file could not be
    // opened and readAll gave nothing.
    return 0;
}

// Returns the token after "name=" in the generator's output, up to the next space. For example,
// "flows=1200 bytes_out=5" with "flows" gives "1200". A missing key gives "-1", which converts to
// -1 and can never equal a row count.
QByteArray Field(const QByteArray& result, const char* name)
{
    const QByteArray key = QByteArray(name) + '=';
    const qsizetype at = result.indexOf(key);
    return at < 0 ? QByteArray("-1") : result.mid(at + key.size()).split(' ').first().trimmed();
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_program_export PORT PASSWORD RATE SECONDS FLOWGEN\n");
        return 1;
    }
    const int port = QByteArray(argv[1]).toInt();
    const QByteArray password = argv[2];
    const int rate = QByteArray(argv[3]).toInt();
    const int seconds = QByteArray(argv[4]).toInt();

    // The working directory becomes a temporary folder, which is removed when main returns, so
    // anything written by relative path stays out of the caller's folder.
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    {
        TDaten file;
        TSettings settings;
        settings.DbHost = "127.0.0.1";
        settings.DbPort = QByteArray::number(port);
        settings.DbUser = "tarvik";
        settings.DbPassword = password;
        settings.ExportEnabled = true;
        file.ReplaceSettings(settings);
        // The subnet matches the generator's -l range and the 254 addresses announced on port 2056
        // below.
        file.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
        if (!file.SaveConfig())
            return 1;
    }
    // This is a separate named connection, so the check does not use the default one. Truncating
    // first means the later count sees only this run's rows.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("check"));
    db.setHostName(QStringLiteral("127.0.0.1"));
    db.setPort(port);
    db.setUserName(QStringLiteral("tarvik"));
    db.setPassword(QString::fromLatin1(password));
    db.setDatabaseName(QStringLiteral("tarvik"));
    if (!db.open() || !QSqlQuery(db).exec(QStringLiteral("truncate table traffic"))) {
        std::fprintf(stderr, "bench_program_export: no connection\n");
        return 1;
    }
    TProgram program(TProgram::Options{&TTickers::Real(), false});
    TDaten& daten = program.Daten;
    TMainForm& form = program.MainForm;
    program.Show();
    QElapsedTimer started;
    started.start();
    // Waits at most 10 s for the collector, pumping events in 50 ms slices. The run goes on even
    // if the collector never reports in service.
    while (!program.Collector.InService() && started.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QUdpSocket station;
    for (int i = 1; i <= 254; ++i)
        station.writeDatagram(QStringLiteral("r 192.168.1.%1 br0 - 00:11:22:33:44:%2 - wlan0")
                                  .arg(i)
                                  .arg(i, 2, 16, QLatin1Char('0'))
                                  .toLatin1(),
                              QHostAddress::LocalHost, 2056);

    QProcess generator;
    // The qint64 cast keeps rate * seconds from overflowing int. For example, RATE 30000 and
    // SECONDS 600 pass -n 600000 and -T 1200.
    generator.start(QString::fromLocal8Bit(argv[5]),
                    {QStringLiteral("-t"), QStringLiteral("127.0.0.1:2055"), QStringLiteral("-e"),
                     QStringLiteral("4"), QStringLiteral("-F"), QString::number(rate),
                     QStringLiteral("-n"), QString::number(qint64(rate) * seconds / 30),
                     QStringLiteral("-T"), QString::number(seconds * 2), QStringLiteral("-l"),
                     QStringLiteral("192.168.1.1-192.168.1.254"), QStringLiteral("-q")});
    std::vector<double> ticks;
    qsizetype queueHighest = 0;
    QTimer sampler;
    sampler.setInterval(1000);
    int second = 0;
    // Each second, this times one refresh tick in ms and keeps the highest export queue size seen.
    // A line is printed only every tenth second.
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        QElapsedTimer tick;
        tick.start();
        form.TimerShowingTimer();
        ticks.push_back(double(tick.nsecsElapsed()) / 1e6);
        queueHighest = std::max(queueHighest, daten.ExportQueueSize());
        if (++second % 10 == 0)
            std::printf("t=%3ds  resident %6ld kB  queue %8lld  tick %5.1f ms\n", second,
                        ResidentKb(), static_cast<long long>(daten.ExportQueueSize()),
                        ticks.back());
        std::fflush(stdout);
    });
    sampler.start();
    // Events are pumped only here while the generator runs, so the program's timers and the
    // sampler run in this loop.
    while (generator.state() != QProcess::NotRunning)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Output is read after the generator exits. It is expected to hold the flows=, bytes_out=,
    // bytes_in= and seconds= fields.
    const QByteArray result = generator.readAllStandardOutput();
    const qint64 flows = Field(result, "flows").toLongLong();
    const qint64 bytes =
        Field(result, "bytes_out").toLongLong() + Field(result, "bytes_in").toLongLong();
    const double sentIn = Field(result, "seconds").toDouble();

    qint64 rows = 0;
    qint64 summed = 0;
    QElapsedTimer waited;
    waited.start();
    // Polls the table for up to 120 s until it holds at least as many rows as flows were sent. The
    // loop exits at once when flows is -1.
    while (waited.elapsed() < 120000) {
        QApplication::processEvents(QEventLoop::AllEvents, 200);
        QSqlQuery count(db);
        count.exec(QStringLiteral("select count(*), coalesce(sum(oktets), 0) from traffic"));
        count.next();
        rows = count.value(0).toLongLong();
        summed = count.value(1).toLongLong();
        if (rows >= flows)
            break;
    }
    sampler.stop();
    std::sort(ticks.begin(), ticks.end());
    // The run passes only on an exact match of row count and byte sum, so extra rows fail it just
    // as missing rows do.
    const bool allOnce = rows == flows && summed == bytes;
    std::printf("offered %d flows/s for %d s: sent %lld flows (%lld bytes) in %.1f s; in the "
                "table %lld rows (%lld bytes): %s\n",
                rate, seconds, flows, bytes, sentIn, rows, summed,
                allOnce ? "all, once" : "DIFFERENT");
    program.Collector.CheckConditions();
    const TKernelDrops drops = program.Collector.KernelDrops();
    std::printf("datagrams the system dropped on the flow port: %lld\n",
                drops.Flows ? static_cast<long long>(*drops.Flows) : -1LL);
    std::printf("export queue at most %lld of %lld; dropped %llu\n",
                static_cast<long long>(queueHighest),
                static_cast<long long>(TTables::kExportQueueLimit),
                static_cast<unsigned long long>(daten.ExportQueueDropped()));
    // The ticks were sorted above, so the element at half the size is the median (the upper middle
    // one for even counts).
    std::printf("refresh tick: median %.1f ms, worst %.1f ms\n", ticks[ticks.size() / 2],
                ticks.back());
    form.close();
    return allOnce ? 0 : 1;
}
