// The program as a whole: one instance at a time, listening, stopping, a busy port.
#include "Collector.h"
#include "FlowDatagrams.h"
#include "Printers.h"
#include "core/Data.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTest>
#include <QUdpSocket>
#include <memory>
#include <sys/stat.h>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void listensAndSavesOnSigterm();
    void secondStartEndsAndLeavesOneInstance();
    void lockOfAKilledInstanceDoesNotBlock();
    void busyPortIsReportedAndTheOtherStillOpens();
    void configurationSurvivesARestart();
    void closedTerminalSavesLikeSigterm();
    void sigtermBeforeTheStartIsDoneSaves_data();
    void sigtermBeforeTheStartIsDoneSaves();
    void lockThatCannotBeMadeIsAnErrorNotASecondStart();
    void damagedFileIsKeptAsideAndWhatWasReadIsSaved();
    void whatIsNoRegularFileIsMovedAsideUnread_data();
    void whatIsNoRegularFileIsMovedAsideUnread();
    void unreadableCounterIsNamedAndItsHostCountsOn();
    void saveThatFailsIsReported();
    void fullDiskIsNamed();
};

void TestStartup::listensAndSavesOnSigterm()
{
    Collector collector;
    QVERIFY(collector.StartAndWait());
    // After SIGTERM the exit code must be 0, and the configuration file must exist afterwards.
    QCOMPARE(collector.Terminate(), 0);
    // Without a display, the console holds the program's own line only.
    QCOMPARE(collector.Output(),
             QByteArray("Tarvik Collector is in service: flows on UDP 2055, station reports on "
                        "UDP 2056, sFlow on UDP 6343\n"));
    // Nothing at all on stderr: a clean start and stop gives no warnings.
    QCOMPARE(collector.Process().readAllStandardError(), QByteArray());
    QFile config(collector.Folder() + QStringLiteral("/tarvik.cfg"));
    QVERIFY(config.exists());
    // The saved configuration may be read and written by its owner only: no group or other bits
    // for reading or writing.
    QCOMPARE(config.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                     QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    // Once the program has ended, port 2055 is free again.
    QVERIFY(!PortIsTaken(2055));
}

void TestStartup::secondStartEndsAndLeavesOneInstance()
{
    Collector first;
    QVERIFY(first.StartAndWait());
    Collector second;
    QVERIFY(second.Start());
    // The second instance must end by itself within 10 s, normally and with exit code 3.
    QVERIFY(second.Process().waitForFinished(10000));
    QCOMPARE(second.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.Process().exitCode(), 3);
    // It says so, naming the one that runs and its folder.
    const QByteArray said = second.Process().readAllStandardError();
    QVERIFY2(said.contains("Tarvik Collector already runs (process " +
                           QByteArray::number(first.Process().processId()) + " in " +
                           QFile::encodeName(first.Folder()) + ")"),
             said.constData());
    // The second start created nothing in its folder; the first still serves.
    QVERIFY(!QFile::exists(second.Folder() + QStringLiteral("/tarvik.cfg")));
    // The first instance keeps running and still holds port 2055 after the second one gave up.
    QCOMPARE(first.Process().state(), QProcess::Running);
    QVERIFY(PortIsTaken(2055));
    QCOMPARE(first.Terminate(), 0);
}

void TestStartup::lockOfAKilledInstanceDoesNotBlock()
{
    {
        Collector crashed;
        QVERIFY(crashed.StartAndWait());
        // SIGKILL lets the program do nothing before it dies, so its lock stays behind. The next
        // start below must still succeed, so the lock of a dead process does not count as a
        // running instance.
        crashed.Signal(SIGKILL);
        QVERIFY(crashed.Process().waitForFinished(5000));
    }
    Collector next;
    QVERIFY(next.StartAndWait());
    QCOMPARE(next.Terminate(), 0);
}

void TestStartup::busyPortIsReportedAndTheOtherStillOpens()
{
    QUdpSocket holder;
    // DontShareAddress keeps the program from binding 2055 beside the test's socket, so that port
    // is really busy.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, 2055, QAbstractSocket::DontShareAddress));
    Collector collector;
    QVERIFY(collector.StartAndWait());
    // It says which port it takes, and only that one.
    QVERIFY2(collector.Output().contains("in service: station reports on UDP 2056"),
             collector.Output().constData());
    QVERIFY(PortIsTaken(2056));
    QCOMPARE(collector.Process().state(), QProcess::Running);
    QCOMPARE(collector.Terminate(), 0);
    const QByteArray messages = collector.Process().readAllStandardError();
    // The busy port is named on stderr, while the program kept running with 2056 open.
    QVERIFY2(messages.contains("UDP port 2055 cannot be opened"), messages.constData());
}

void TestStartup::configurationSurvivesARestart()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tarvik.cfg"));
    // A configuration built in-process and saved. Two program runs then read and rewrite it, and
    // it is read back in-process to check that each value survived.
    TDaten before;
    before.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    {
        const auto tables = before.Lock();
        tables->Settings().DbHost = "127.0.0.1";
        tables->Settings().ExportIntervalSec = 90;
        tables->AddHostRow(Ip("10.0.0.7"), "00:11:22:33:44:55", "eth1");
        tables->HostRowAt(0).HostDownBytes = 123456;
        // The name holds a two-byte UTF-8 sequence, so non-ASCII text must survive both runs
        // unchanged.
        tables->HostRowAt(0).HostName = "Zo\xc3\xab";
        tables->AddOrUpdateClientRow("AA:BB:CC:DD:EE:FF", "-61", Ip("10.0.0.1"), "wds");
    }
    QVERIFY(before.SaveConfig(path));

    for (int run = 0; run < 2; ++run) { // each run reads the file the one before wrote
        Collector collector(folder.path());
        QVERIFY(collector.StartAndWait());
        QCOMPARE(collector.Terminate(), 0);
    }
    TDaten after;
    after.LoadConfig(path);
    QCOMPARE(after.Lock()->Settings().DbHost, QByteArray("127.0.0.1"));
    QCOMPARE(after.Lock()->Settings().ExportIntervalSec, 90);
    // The network lists are read through NetworkLists(), not through the locked tables.
    QCOMPARE(after.NetworkLists().LocalSubnets, QByteArrayList{"10.0"});
    QCOMPARE(after.Lock()->HostCount(), 1);
    QCOMPARE(after.Lock()->Hosts()[0].HostDownBytes, 123456);
    QCOMPARE(after.Lock()->Hosts()[0].HostName, QByteArray("Zo\xc3\xab"));
    QCOMPARE(after.Lock()->Clients().size(), 1);
    QCOMPARE(after.Lock()->Clients()[0].ClientLocation, QByteArray("wds"));
}

void TestStartup::closedTerminalSavesLikeSigterm()
{
    Collector collector;
    QVERIFY(collector.StartAndWait());
    // SIGHUP, as a closing terminal sends it, with a 10 s wait. It must end with 0 and leave the
    // configuration behind, as SIGTERM does.
    QCOMPARE(collector.Terminate(10000, SIGHUP), 0);
    QVERIFY(QFile::exists(collector.Folder() + QStringLiteral("/tarvik.cfg")));
}

void TestStartup::sigtermBeforeTheStartIsDoneSaves_data()
{
    QTest::addColumn<bool>("headless");
    // The same check runs once by default and once after Headless({}).
    QTest::newRow("window") << false;
    QTest::newRow("headless") << true;
}

// A SIGTERM that comes before the program could have made anything (sent to it before its
// start, and left pending by a blocked signal mask it inherits) ends it as any SIGTERM does:
// saved, exit code 0, never killed by the signal.
void TestStartup::sigtermBeforeTheStartIsDoneSaves()
{
    QFETCH(bool, headless);
    Collector collector;
    if (headless)
        collector.Headless({});
    // The modifier runs in the child before the program is executed: SIGTERM is blocked, then
    // raised, so it stays pending. The blocked mask survives exec, so the signal reaches the
    // program only when the program itself unblocks SIGTERM.
    collector.Process().setChildProcessModifier([] {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        sigprocmask(SIG_BLOCK, &term, nullptr);
        ::raise(SIGTERM);
    });
    QVERIFY(collector.Start());
    QVERIFY(collector.Process().waitForFinished(60000));
    // NormalExit rules out a death by the signal itself; exit code 0 and the file show that the
    // program ended as on any SIGTERM.
    QCOMPARE(collector.Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(collector.Process().exitCode(), 0);
    QVERIFY(QFile::exists(collector.Folder() + QStringLiteral("/tarvik.cfg")));
}

void TestStartup::lockThatCannotBeMadeIsAnErrorNotASecondStart()
{
    // The temp folder cannot hold the lock: it is a file, not a folder.
    QTemporaryFile notAFolder;
    QVERIFY(notAFolder.open());
    Collector collector;
    // The environment is set for the child only; TMPDIR names a regular file, so the lock file
    // cannot be made below it.
    collector.SetEnvironment(QStringLiteral("TMPDIR"), notAFolder.fileName());
    QVERIFY(collector.Start());
    QVERIFY(collector.Process().waitForFinished(10000));
    QCOMPARE(collector.Process().exitStatus(), QProcess::NormalExit);
    // Only a nonzero code is required here. The message must speak of the failed start and of the
    // lock file, and nothing may be written in the folder.
    QVERIFY(collector.Process().exitCode() != 0);
    const QByteArray messages = collector.Process().readAllStandardError();
    QVERIFY2(messages.contains("cannot start") && messages.contains("lock file"),
             messages.constData());
    QVERIFY(!QFile::exists(collector.Folder() + QStringLiteral("/tarvik.cfg")));
}

void TestStartup::damagedFileIsKeptAsideAndWhatWasReadIsSaved()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tarvik.cfg"));
    TDaten before;
    before.Lock()->Settings().DbHost = "db.example";
    before.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    QVERIFY(before.SaveConfig(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Dropping the last 40 bytes leaves a file that is readable up to a point.
    const QByteArray damaged = file.readAll().chopped(40); // cut off its end
    file.close();
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(damaged);
    file.close();

    // The program starts on whatever the cut file yielded and saves it again when it is
    // terminated.
    Collector collector(folder.path());
    QVERIFY(collector.StartAndWait());
    QCOMPARE(collector.Terminate(), 0);
    const QByteArray messages = collector.Process().readAllStandardError();
    QVERIFY2(messages.contains("tarvik.cfg could not be read completely") &&
                 messages.contains("tarvik.cfg.damaged"),
             messages.constData());
    QFile kept(path + QStringLiteral(".damaged"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // The copy set aside holds the cut bytes exactly as the test wrote them.
    QCOMPARE(kept.readAll(), damaged);
    TDaten after;
    // Afterwards the file reads completely again, with DbHost and the subnets from before the cut,
    // so the program wrote back what it had managed to read.
    QCOMPARE(after.LoadConfig(path).Outcome, TReadOutcome::Read);
    QCOMPARE(after.Settings().DbHost, QByteArray("db.example"));
    QCOMPARE(after.NetworkLists().LocalSubnets, QByteArrayList{"10.0"});
}

void TestStartup::whatIsNoRegularFileIsMovedAsideUnread_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("pipe"); // else a link to /dev/zero
    QTest::addColumn<QByteArray>("kind");
    // Four rows: tarvik.cfg and tarvik.queue, each once as a named pipe and once as a symbolic
    // link to /dev/zero.
    for (const char* file : {"tarvik.cfg", "tarvik.queue"}) {
        QTest::addRow("%s a pipe", file)
            << QString::fromLatin1(file) << true << QByteArray("a pipe");
        QTest::addRow("%s a link to /dev/zero", file)
            << QString::fromLatin1(file) << false << QByteArray("a link"); // never followed
    }
}

void TestStartup::whatIsNoRegularFileIsMovedAsideUnread()
{
    // A pipe would hold the start up for ever, /dev/zero would feed it without end.
    QFETCH(QString, file);
    QFETCH(bool, pipe);
    QFETCH(QByteArray, kind);
    QTemporaryDir folder;
    const QString path = folder.filePath(file);
    // mkfifo with mode 0600 for the pipe rows; QFile::link makes a symbolic link for the others.
    QVERIFY(pipe ? ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0
                 : QFile::link(QStringLiteral("/dev/zero"), path));
    Collector collector(folder.path());
    QVERIFY(collector.StartAndWait());
    QCOMPARE(collector.Terminate(), 0);
    const QByteArray messages = collector.Process().readAllStandardError();
    QVERIFY2(messages.contains(file.toLatin1() + " is " + kind + ", not a regular file") &&
                 messages.contains(file.toLatin1() + ".notafile"),
             messages.constData());
    // Moved aside itself, not what it names; a regular configuration in its place.
    const QFileInfo aside(path + QStringLiteral(".notafile"));
    // A pipe set aside still exists but is no regular file, and a link set aside is still the link
    // itself.
    QVERIFY(pipe ? !aside.isFile() && aside.exists() : aside.isSymLink());
    // In every row tarvik.cfg ends as a regular file and not a link, even in the tarvik.queue rows
    // where no tarvik.cfg existed before.
    QVERIFY(QFileInfo(folder.filePath(QStringLiteral("tarvik.cfg"))).isFile());
    QVERIFY(!QFileInfo(folder.filePath(QStringLiteral("tarvik.cfg"))).isSymLink());
}

// A hand-edited file whose host counter is no number: the program says which row and field,
// keeps the file aside, counts that host from 0, and counts every record of a datagram for
// it (an unreadable stored value never stops a datagram half-way).
void TestStartup::unreadableCounterIsNamedAndItsHostCountsOn()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tarvik.cfg"));
    {
        TDaten before;
        before.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
        before.Lock()->AddHostRow(Ip("10.0.0.7"), "00:11:22:33:44:55", "eth1");
        before.Lock()->HostRowAt(0).HostDownBytes = 4242;
        QVERIFY(before.SaveConfig(path));
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The edit is made on the lines of the plain text, and ConfigFileBytes turns them back into
    // file bytes before writing.
    QByteArrayList lines = SplitConfigLines(PlainConfigText(file.readAll()));
    file.close();
    QCOMPARE(lines[13], QByteArray("4242")); // the first host's HostDownBytes
    // A number followed by other text makes that one field unreadable.
    lines[13] = "4242 bytes";
    const QByteArray edited = ConfigFileBytes(lines.join('\n'));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(edited);
    file.close();

    Collector collector(folder.path());
    QVERIFY(collector.StartAndWait());
    QUdpSocket router;
    router.writeDatagram(
        FlowDatagram(1, 2,
                     {FlowRecord{Ip(8, 8, 8, 8), Ip(10, 0, 0, 7), 443, 50000, 300},
                      FlowRecord{Ip(8, 8, 8, 8), Ip(10, 0, 0, 7), 443, 50001, 700}}),
        QHostAddress::LocalHost, 2055);
    QCOMPARE(collector.Terminate(), 0);
    const QByteArray messages = collector.Process().readAllStandardError();
    // The message names the host by its number (1 for the first row), the field, and the value as
    // it stood in quotes.
    QVERIFY2(messages.contains("host 1 HostDownBytes \"4242 bytes\"") &&
                 messages.contains("tarvik.cfg.damaged"),
             messages.constData());
    QFile kept(path + QStringLiteral(".damaged"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), edited);
    TDaten after;
    const TConfigRead read = after.LoadConfig(path);
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    // Nothing is left unread once the program has saved the counter again.
    QVERIFY(read.Unread.empty()); // written back as a number
    QCOMPARE(after.Lock()->Hosts().value(0).HostDownBytes, 1000);
}

void TestStartup::saveThatFailsIsReported()
{
    // The folder the collector works in goes away while it runs.
    auto folder = std::make_unique<QTemporaryDir>();
    Collector collector(folder->path());
    QVERIFY(collector.StartAndWait());
    // Resetting the pointer deletes the temporary folder while the program still runs in it.
    folder.reset();
    QCOMPARE(collector.Terminate(), 1); // not saved at the end: no success
    const QByteArray messages = collector.Process().readAllStandardError();
    // The message goes on after ": " with the reason the save failed.
    QVERIFY2(messages.contains("tarvik.cfg could not be saved: "), messages.constData());
}

void TestStartup::fullDiskIsNamed()
{
    Collector collector;
    const QString path = collector.Folder() + QStringLiteral("/tarvik.cfg");
    TDaten before; // a configuration of about 16 kB
    for (int host = 0; host < 200; ++host)
        before.Lock()->AddHostRow(TAddress::V4(0x0A000000u + quint32(host)), "00:11:22:33:44:55",
                                  "eth0");
    QVERIFY(before.SaveConfig(path));
    // The bytes as saved, kept to compare with the file after the failed save.
    const QByteArray saved = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    collector.LimitFileSize(4096); // more than its lock file, less than the configuration
    QVERIFY(collector.StartAndWait());
    QCOMPARE(collector.Terminate(), 1);
    const QByteArray messages = collector.Process().readAllStandardError();
    // "File too large" is the system's text for EFBIG, which a write beyond the file size limit
    // gets.
    QVERIFY2(messages.contains("tarvik.cfg could not be saved: File too large"),
             messages.constData());
    QFile file(path); // the file as it was, not cut off
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A save that fails must leave the earlier file byte for byte, so the old file is not cut
    // before a new one is complete.
    QCOMPARE(file.readAll(), saved);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
