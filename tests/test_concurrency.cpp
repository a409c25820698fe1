// Flow and station intake and the view refresh on one thread while a second thread does
// what the export threads do: read host rows and take off what it exported, drain the
// export queue, read settings, lists and the other tables. Run under ThreadSanitizer too.
#include "FlowDatagrams.h"
#include "TestClock.h"
#include "intake/FlowIntake.h"
#include "intake/StationIntake.h"
#include "present/Refresh.h"

#include <QTest>
#include <atomic>
#include <thread>

namespace {
// Each record's host index is taken modulo kHosts, so flows and station reports name only the 20
// hosts registered before the export thread starts.
constexpr int kHosts = 20;
constexpr int kDatagrams = 3000;
constexpr int kRecords = 10;

TAddress HostAddress(int host)
{
    return Ip(10, 0, 0, host + 1);
}

// What an export thread sends: the interval counters of every host and the queued flows.
struct Exported {
    qint64 Up = 0;
    qint64 Down = 0;
    qint64 QueuedBytes = 0;
    int QueuedRows = 0;
};

// Walks the host rows until ReadHostRow gives no value, then drains the export queue and reads the
// other tables, as one export pass would.
void ExportOnce(TDaten& daten, Exported& sent)
{
    const TSettings settings = daten.Settings();
    const TNetworkLists lists = daten.NetworkLists();
    QVERIFY(settings.ExportEnabled);
    QVERIFY(!lists.LocalSubnets.isEmpty());
    for (int row = 0;; ++row) {
        const std::optional<THostEntry> host = daten.ReadHostRow(row);
        if (!host)
            break;
        const qint64 up = host->Row.HostCurrentUpBytes;
        const qint64 down = host->Row.HostCurrentDownBytes;
        // Only the counters that were read are taken off, by entry id, so bytes the intake adds
        // between the read and the subtraction stay for the next pass. They count as sent only
        // when the subtraction succeeds.
        if (daten.SubtractHostIntervalCounters(host->Id, up, down)) {
            sent.Up += up;
            sent.Down += down;
        }
    }
    // Batches of up to 500 are taken until the queue is empty. Dropping exactly the number taken
    // leaves rows queued meanwhile in place.
    for (std::vector<FlowRecord> flows = daten.QueuedFlows(500); !flows.empty();
         flows = daten.QueuedFlows(500)) {
        for (const FlowRecord& flow : flows)
            sent.QueuedBytes += flow.Bytes;
        sent.QueuedRows += int(flows.size());
        daten.DropQueuedFlows(int(flows.size()));
    }
    const QList<TRouterRow> routers = Owned(daten.Lock()->Routers());
    const QList<TClientRow> clients = Owned(daten.Lock()->Clients());
    // Only one router sends datagrams, and station reports name the clients AA:0 to AA:19, one per
    // host.
    QVERIFY(routers.size() <= 1);
    QVERIFY(clients.size() <= kHosts);
}
} // namespace

class TestConcurrency : public QObject {
    Q_OBJECT
private slots:
    void intakeAndExportShareTheTables();
};

void TestConcurrency::intakeAndExportShareTheTables()
{
    const TestClock clock(QTime(12, 0));
    TDaten daten(clock.Source());
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
    TSettings settings;
    settings.ExportEnabled = true;
    daten.ReplaceSettings(settings);
    TFlowIntake intake(daten);
    qint32 stationCount = 0;
    const TAddress router = Ip(10, 0, 0, 254);
    // Every host gets a row from an eth0 report before any flow arrives; the check below needs all
    // 20.
    for (int host = 0; host < kHosts; ++host)
        HandleStationDatagram(daten,
                              "rep " + HostAddress(host).Text() + " br0 - 00:00:00:00:00:" +
                                  QByteArray::number(10 + host) + " - eth0",
                              router, stationCount);
    QCOMPARE(daten.Lock()->HostCount(), kHosts);

    std::atomic<bool> intakeDone = false;
    Exported sent;
    // `sent` is written only by this thread until join, and only by the main thread after it.
    std::thread exporter([&] {
        while (!intakeDone)
            ExportOnce(daten, sent);
    });

    qint64 up = 0;
    qint64 down = 0;
    for (int d = 0; d < kDatagrams; ++d) {
        QList<FlowRecord> records;
        for (int r = 0; r < kRecords; ++r) {
            // For d = 3 and r = 2 the record is for host 5 and carries 100 + 3 + 2 = 105 bytes,
            // and it is an upload because r is even. Byte counts range from 100 to 115.
            const int host = (d + r) % kHosts;
            const qint64 bytes = 100 + d % 7 + r;
            const bool upload = r % 2 == 0;
            records.append(upload ? FlowRecord{HostAddress(host), Ip(8, 8, 8, 8), 1, 80, bytes}
                                  : FlowRecord{Ip(8, 8, 8, 8), HostAddress(host), 80, 1, bytes});
            (upload ? up : down) += bytes;
        }
        // Sequence numbers run from 1 and rise by one per datagram, and each datagram carries
        // kRecords records.
        intake.HandleDatagram(FlowDatagram(quint32(d + 1), kRecords, records), router);
        const int host = d % kHosts;
        HandleStationDatagram(daten,
                              "rep " + HostAddress(host).Text() + " br0 - 00:00:00:00:00:" +
                                  QByteArray::number(10 + host) + " - wlan0",
                              router, stationCount);
        HandleStationDatagram(daten, "rep rssi - - AA:" + QByteArray::number(host) + " -50 hall",
                              router, stationCount);
        // Every 100th datagram, 30 times in all, refreshes the view and replaces the network lists
        // while the exporter may be reading them.
        if (d % 100 == 0) {
            ComputeRefresh(daten, TVendorList(), ViewOptions{}, daten.NowFraction());
            daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
        }
    }
    intakeDone = true;
    exporter.join();
    // The last pass picks up counters and queued flows added after the exporter's final loop.
    ExportOnce(daten, sent); // what came after the export thread's last pass

    // Every byte was exported exactly once, and every record was queued and taken once.
    QCOMPARE(sent.Up, up);
    QCOMPARE(sent.Down, down);
    // 3000 datagrams of 10 records give 30,000 queued rows.
    QCOMPARE(sent.QueuedRows, kDatagrams * kRecords);
    // Each record is both counted on its host and queued, so the queued bytes total up plus down.
    QCOMPARE(sent.QueuedBytes, up + down);
    qint64 totalUp = 0;
    qint64 totalDown = 0;
    const auto tables = daten.Lock();
    // Export leaves the lasting totals alone but must have emptied each interval counter.
    for (const THostRow& host : tables->Hosts()) {
        totalUp += host.HostUpBytes;
        totalDown += host.HostDownBytes;
        QCOMPARE(host.HostCurrentUpBytes, 0);
        QCOMPARE(host.HostCurrentDownBytes, 0);
    }
    QCOMPARE(totalUp, up);
    QCOMPARE(totalDown, down);
}

QTEST_APPLESS_MAIN(TestConcurrency)
#include "test_concurrency.moc"
