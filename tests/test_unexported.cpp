// What the export could not send, kept until the next start: what counts as unsent in each
// export mode, the file's round trip and its owner-only mode, files that cannot be read
// whole (kept aside, nothing of them used), and giving it all back.
#include "Printers.h"
#include "export/Unexported.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
TUnexported Example()
{
    TUnexported kept;
    kept.Flows = {{Ip("10.0.0.1"), Ip("8.8.8.8"), 40000, 443, 1500},
                  {Ip("2001:db8::1"), Ip("2001:db8::2"), 3, 4, 4294967295}};
    kept.Hosts = {{Ip("10.0.0.1"), "00:11:22:33:44:55", 700, 9000, "80:5"}};
    TUnsettledBatch batch;
    batch.Session = "{abc}";
    batch.Batch = 42;
    batch.Flows = 1;
    batch.Hosts = {{0, Ip("10.0.0.1"), "00:11:22:33:44:55", 100, 200}};
    kept.Unsettled = batch;
    return kept;
}

QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestUnexported : public QObject {
    Q_OBJECT
private slots:
    void init();
    void whatIsUnsentFollowsTheExportMode();
    void fileKeepsEverythingForItsOwnerOnly();
    void fileThatCannotBeReadWholeIsKeptAside_data();
    void fileThatCannotBeReadWholeIsKeptAside();
    void fileOfTheReleaseBeforeIsRead();
    void givenBackFlowsGoFirstAndCountersToTheirHosts();

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
};

void TestUnexported::init()
{
    m_dir.emplace();
    m_path = m_dir->filePath(QStringLiteral("tarvik.queue"));
}

void TestUnexported::whatIsUnsentFollowsTheExportMode()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"10.0.0.3"}, .LocalSubnets = {"10.0"}});
    {
        const auto tables = daten.Lock();
        tables->QueueForExport({Ip("0.0.0.1"), Ip("0.0.0.2"), 3, 4, 5});
        for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
            tables->AddHostRow(Ip(ip), "M" + QByteArray(ip), "eth0");
            tables->HostRowAt(tables->HostCount() - 1).HostCurrentDownBytes = 10;
        }
        tables->HostRowAt(1).HostCurrentDownBytes = 0; // nothing to send
    }
    TSettings settings;
    settings.ExportEnabled = true;
    settings.ExportDetailed = true;
    daten.ReplaceSettings(settings);
    TUnexported detailed = Unexported(daten);
    QCOMPARE(detailed.Flows.size(), size_t(1));
    QVERIFY(detailed.Hosts.empty());

    settings.ExportDetailed = false; // compressed: the users' interval counters
    daten.ReplaceSettings(settings);
    const TUnexported compressed = Unexported(daten);
    QCOMPARE(compressed.Hosts.size(), size_t(1));
    QCOMPARE(compressed.Hosts[0].Ip, Ip("10.0.0.1"));
    QCOMPARE(compressed.Hosts[0].Down, 10);
}

void TestUnexported::fileKeepsEverythingForItsOwnerOnly()
{
    QString whyNot;
    QVERIFY2(WriteUnexported(m_path, Example(), &whyNot), qPrintable(whyNot));
    QCOMPARE(QFile::permissions(m_path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                           QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    const TUnexportedRead read = ReadUnexported(m_path);
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    QVERIFY(read.Kept == Example());
    QCOMPARE(ReadUnexported(m_dir->filePath(QStringLiteral("none"))).Outcome,
             TReadOutcome::Missing);
}

void TestUnexported::fileThatCannotBeReadWholeIsKeptAside_data()
{
    QTest::addColumn<int>("cut"); // bytes cut off its end; -1: its first byte changed; -2: a
                                  // byte count made negative
    QTest::newRow("its end cut off") << 3;
    QTest::newRow("cut inside a flow") << 60;
    QTest::newRow("not a file of ours") << -1;
    QTest::newRow("a flow of -1 bytes") << -2;
}

void TestUnexported::fileThatCannotBeReadWholeIsKeptAside()
{
    QFETCH(int, cut);
    QVERIFY(WriteUnexported(m_path, Example(), nullptr));
    QByteArray bytes = Bytes(m_path);
    if (cut == -1)
        bytes[4] = 'X';
    else if (cut == -2) // the first flow's byte count, the 8 bytes before its successor's
        bytes.replace(bytes.indexOf(QByteArray::fromHex("00000000000005dc")), 8,
                      QByteArray(8, char(0xff)));
    else
        bytes.chop(cut);
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    const TUnexportedRead read = ReadUnexported(m_path);
    QCOMPARE(read.Outcome, TReadOutcome::Damaged);
    QVERIFY(read.Kept.IsEmpty()); // nothing of it is used
    QCOMPARE(read.KeptAs, m_path + QStringLiteral(".damaged"));
    QCOMPARE(Bytes(read.KeptAs), bytes);
}

// What a collector of the release before kept (its flows IPv4 only, addresses in 32 bits) is
// given back by this one.
void TestUnexported::fileOfTheReleaseBeforeIsRead()
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << QByteArray("tarvik unexported 1") << quint64(1) << quint32(0x0a000001)
            << quint32(0x08080808) << quint16(40000) << quint16(443) << qint64(1500) << quint64(1)
            << QByteArray("10.0.0.1") << QByteArray("00:11:22:33:44:55") << qint64(700)
            << qint64(9000) << QByteArray("80:5") << false << QByteArray("end");
    }
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const TUnexportedRead read = ReadUnexported(m_path);
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    QCOMPARE(read.Kept.Flows,
             (std::vector<FlowRecord>{{Ip("10.0.0.1"), Ip("8.8.8.8"), 40000, 443, 1500}}));
    QCOMPARE(read.Kept.Hosts.at(0).Ip, Ip("10.0.0.1"));
    QCOMPARE(read.Kept.Hosts.at(0).Down, 9000);
}

void TestUnexported::givenBackFlowsGoFirstAndCountersToTheirHosts()
{
    TDaten daten;
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("10.0.0.1"), "00:11:22:33:44:55", "eth0");
        tables->HostRowAt(0).HostCurrentDownBytes = 5;
        tables->QueueForExport({Ip("0.0.0.9"), Ip("0.0.0.9"), 9, 9, 9}); // taken in since the start
    }
    TUnexported kept = Example();
    kept.Hosts.push_back({Ip("10.0.0.8"), "AA", 1, 1, ""}); // no longer in the tables
    QCOMPARE(GiveBack(daten, kept), 1);
    const std::vector<FlowRecord> queued = daten.QueuedFlows(10);
    QCOMPARE(queued.size(), size_t(3));
    QCOMPARE(queued[0].Bytes, 1500);
    QCOMPARE(queued[1].Bytes, 4294967295);
    QCOMPARE(queued[2].Bytes, 9);
    const THostRow host = daten.ReadHostRow(0)->Row;
    QCOMPARE(host.HostCurrentUpBytes, 700);
    QCOMPARE(host.HostCurrentDownBytes, 9005);
    QCOMPARE(host.HostPortTraffic, QByteArray("80:5"));
    // The unsettled batch's host is found again by address and MAC.
    QCOMPARE(kept.Unsettled->Hosts[0].Id, daten.ReadHostRow(0)->Id);
}

QTEST_APPLESS_MAIN(TestUnexported)
#include "test_unexported.moc"
