// The tables' bounds: look-ups by index answer as the scans would, the tables stop growing
// at their bounds, a flood cannot lock out a router, host or client that reports later,
// and what the bounds cost is counted.
#include "FlowDatagrams.h"
#include "Printers.h"
#include "TestClock.h"
#include "core/Data.h"
#include "core/ErrorTexts.h"
#include "core/Recency.h"
#include "intake/FlowIntake.h"
#include "intake/StationIntake.h"
#include "present/Refresh.h"

#include <QTest>
#include <list>
#include <random>

namespace {
TAddress Address(int n)
{
    return TAddress::V4(10u << 24 | quint32(n));
}

const TAddress kReporter = Ip("10.0.0.1");

// Fills the table from a flood of invented senders.
void FloodRouters(TFlowIntake& intake, int senders, int first = 0)
{
    for (int n = first; n < first + senders; ++n)
        intake.HandleDatagram(FlowDatagram(1, 0, {}), Address(n));
}

void FloodHosts(TDaten& daten, int hosts, int first = 0)
{
    qint32 count = 0;
    for (int n = first; n < first + hosts; ++n)
        HandleStationDatagram(daten, "r " + Address(n).Text() + " - - 00:00:00:00:00:01 - eth0",
                              kReporter, count);
}

void FloodClients(TDaten& daten, int clients, int first = 0)
{
    qint32 count = 0;
    for (int n = first; n < first + clients; ++n)
        HandleStationDatagram(daten, "r rssi - - MAC" + QByteArray::number(n) + " -50 hall",
                              kReporter, count);
}
} // namespace

class TestLimits : public QObject {
    Q_OBJECT
private slots:
    void indexesAnswerAsScans();
    void recencyAnswersAsAList();
    void routersBeyondTheBoundReplaceTheSilentLongest();
    void hostsBeyondTheBoundReplaceTheLongestInactive();
    void replacedHostIsNeverTakenOffByAnEarlierRead();
    void clientsBeyondTheBoundReplaceTheSilentLongest();
    void hostIndexAnswersAsAScanAtTheBound();
    void overlongAddressOrFieldsMakeNoRow();
    void countsReachTheErrorLineText();
};

void TestLimits::indexesAnswerAsScans()
{
    // Routers: the last row with the address. Clients: an update changes the last row with
    // the MAC, also when a file held a MAC twice.
    TDaten daten;
    const auto tables = daten.Lock();
    std::mt19937 random(11);
    QList<TClientRow> clients;
    for (int i = 0; i < 300; ++i)
        clients.append(TClientRow{"-1", "M" + QByteArray::number(random() % 120), 0, {}, "", ""});
    tables->ReplaceClientTable(clients);
    for (int i = 0; i < 300; ++i) {
        TRouterRow router;
        router.RouterIp = Address(int(random() % 150));
        tables->AddRouterRow(router);
    }
    for (int step = 0; step < 2000; ++step) {
        const QByteArray mac = "M" + QByteArray::number(random() % 200);
        const QByteArray mark = QByteArray::number(step);
        tables->AddOrUpdateClientRow(mac, mark, {}, "");
        int last = -1;
        for (int row = 0; row < tables->Clients().size(); ++row)
            last = tables->Clients()[row].ClientMac == mac ? row : last;
        QCOMPARE(tables->Clients()[last].ClientRssi, mark);

        const TAddress router = Address(int(random() % 200));
        int lastRouter = -1;
        for (int row = 0; row < tables->Routers().size(); ++row)
            lastRouter = tables->Routers()[row].RouterIp == router ? row : lastRouter;
        QCOMPARE(tables->FindRouter(router), lastRouter);
    }
}

void TestLimits::recencyAnswersAsAList()
{
    // Rows touched, appended and removed at random: the oldest is the front of a plain list
    // kept in the order of activity.
    std::mt19937 random(3);
    TRecency recency;
    std::list<int> plain; // rows, longest inactive first
    for (int step = 0; step < 20000; ++step) {
        const int rows = int(plain.size());
        const unsigned what = random() % 10;
        if (what < 3 || rows == 0) {
            recency.Append();
            plain.push_back(rows);
        } else if (what < 8) {
            const int row = int(random() % unsigned(rows));
            recency.Touch(row);
            plain.remove(row);
            plain.push_back(row);
        } else {
            const int row = int(random() % unsigned(rows));
            recency.Remove(row);
            plain.remove(row);
            for (int& later : plain)
                later -= later > row ? 1 : 0;
        }
        QCOMPARE(recency.Oldest(), plain.empty() ? -1 : plain.front());
    }
    recency.Reset(3);
    QCOMPARE(recency.Oldest(), 0);
    recency.Touch(0);
    QCOMPARE(recency.Oldest(), 1);
}

void TestLimits::routersBeyondTheBoundReplaceTheSilentLongest()
{
    TDaten daten;
    TFlowIntake intake(daten);
    const TAddress real = Ip("192.168.1.1");
    intake.HandleDatagram(FlowDatagram(1, 0, {}), real);
    FloodRouters(intake, TTables::kRouterLimit - 1);
    QCOMPARE(daten.Lock()->Routers().size(), TTables::kRouterLimit);

    // The real router keeps sending while the flood goes on: it is never the one given up.
    for (int round = 0; round < 20; ++round) {
        intake.HandleDatagram(FlowDatagram(quint32(round + 2), 0, {}), real);
        FloodRouters(intake, 200, TTables::kRouterLimit + round * 200);
        QVERIFY(daten.Lock()->FindRouter(real) >= 0);
    }
    QCOMPARE(daten.Lock()->Routers().size(), TTables::kRouterLimit);
    QCOMPARE(daten.Lock()->LimitCounts().RoutersReplaced, 4000u);

    // A router that starts sending after the flood still gets a row.
    intake.HandleDatagram(FlowDatagram(7, 0, {}), Ip("192.168.1.2"));
    const auto tables = daten.Lock();
    QVERIFY(tables->FindRouter(Ip("192.168.1.2")) >= 0);
    QCOMPARE(tables->Routers()[tables->FindRouter(Ip("192.168.1.2"))].RouterSequence, 7);
}

void TestLimits::hostsBeyondTheBoundReplaceTheLongestInactive()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10", "192.168.1"}});
    TFlowIntake intake(daten);
    // A flood of invented hosts up to the bound, each given a byte, as a spoofing peer does;
    // a real user among them keeps having traffic.
    FloodHosts(daten, 1, 1);
    FloodHosts(daten, TTables::kHostLimit - 1, 2);
    quint32 sequence = 0;
    for (int n = 2; n <= TTables::kHostLimit; ++n, ++sequence) {
        intake.HandleDatagram(FlowDatagram(sequence, 1, Address(n), Ip(8, 8, 8, 8), 1),
                              Ip("10.0.0.254"));
    }
    intake.HandleDatagram(FlowDatagram(++sequence, 1, Ip(10, 0, 0, 1), Ip(8, 8, 8, 8), 5000),
                          Ip("10.0.0.254"));
    QCOMPARE(daten.Lock()->HostCount(), TTables::kHostLimit);

    // Real hosts reporting later get rows, in the places of the invented hosts active longest
    // ago; the user stays; what the replaced rows had counted is in the tally.
    qint32 count = 0;
    for (int host = 1; host <= 3; ++host)
        HandleStationDatagram(daten,
                              "r 192.168.1." + QByteArray::number(host) + " - - 00:00:00:00:00:0" +
                                  QByteArray::number(host) + " - eth0",
                              kReporter, count);
    intake.HandleDatagram(FlowDatagram(++sequence, 1, Ip(8, 8, 8, 8), Ip(192, 168, 1, 2), 700),
                          Ip("10.0.0.254"));
    {
        const auto tables = daten.Lock();
        QCOMPARE(tables->HostCount(), TTables::kHostLimit);
        for (const char* ip : {"192.168.1.1", "192.168.1.2", "192.168.1.3"})
            QVERIFY2(tables->FindHost(Ip(ip)) >= 0, ip);
        QCOMPARE(tables->Hosts()[tables->FindHost(Ip("192.168.1.2"))].HostDownBytes, 700);
        QCOMPARE(tables->Hosts()[tables->FindHost(Ip("10.0.0.1"))].HostUpBytes, 5000);
        for (const char* ip : {"10.0.0.2", "10.0.0.3", "10.0.0.4"}) // the oldest fakes
            QCOMPARE(tables->FindHost(Ip(ip)), -1);
        QCOMPARE(tables->LimitCounts().HostsReplaced, 3u);
        QCOMPARE(tables->LimitCounts().ReplacedUpBytes, 3);
        QVERIFY(ErrorText::TableLimits(tables->LimitCounts()).contains(u"3 hosts replaced"));
    }

    // When the user is the one active longest ago, its row goes too, its bytes to the tally.
    TDaten quiet;
    {
        const auto tables = quiet.Lock();
        for (int n = 0; n < TTables::kHostLimit; ++n)
            tables->AddHostRow(Address(n), "M", "eth0");
        tables->HostRowAt(0).HostUpBytes = 5000;
        tables->HostRowAt(0).HostDownBytes = 123456;
        tables->AddHostRow(Ip("192.168.1.9"), "M", "eth0");
        QCOMPARE(tables->HostCount(), TTables::kHostLimit);
        QCOMPARE(tables->FindHost(Address(0)), -1);
        QCOMPARE(tables->Hosts()[0].HostIp, Ip("192.168.1.9"));
        QCOMPARE(tables->LimitCounts().ReplacedUpBytes, 5000);
        QCOMPARE(tables->LimitCounts().ReplacedDownBytes, 123456);
    }
}

void TestLimits::replacedHostIsNeverTakenOffByAnEarlierRead()
{
    // An export thread read a host's interval counters; the host gives up its row before
    // the thread takes what it sent off them: the new host's counters stay as they are.
    TDaten daten;
    {
        const auto tables = daten.Lock();
        for (int n = 0; n < TTables::kHostLimit; ++n)
            tables->AddHostRow(Address(n), "M", "eth0");
        tables->HostRowAt(0).HostCurrentDownBytes = 900;
    }
    const std::optional<THostEntry> read = daten.ReadHostRow(0);
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("192.168.1.9"), "N", "eth0"); // takes row 0
        tables->HostRowAt(0).HostCurrentDownBytes = 50;
    }
    QVERIFY(!daten.SubtractHostIntervalCounters(read->Id, 0, 900));
    QCOMPARE(daten.ReadHostRow(0)->Row.HostCurrentDownBytes, 50);
}

void TestLimits::clientsBeyondTheBoundReplaceTheSilentLongest()
{
    TDaten daten;
    FloodClients(daten, 1, 0);
    FloodClients(daten, TTables::kClientLimit - 1, 1);
    for (int round = 0; round < 10; ++round) {
        FloodClients(daten, 1, 0); // MAC0 keeps reporting
        FloodClients(daten, 300, TTables::kClientLimit + round * 300);
        QVERIFY(daten.Lock()->Clients().size() == TTables::kClientLimit);
    }
    qint32 count = 0;
    HandleStationDatagram(daten, "r rssi - - MAC0 -40 hall", kReporter, count);
    const auto tables = daten.Lock();
    int rows = 0;
    for (const TClientRow& client : tables->Clients())
        rows += client.ClientMac == "MAC0" ? 1 : 0;
    QCOMPARE(rows, 1);
    QCOMPARE(tables->LimitCounts().ClientsReplaced, 3000u);
}

void TestLimits::hostIndexAnswersAsAScanAtTheBound()
{
    // Many rows share addresses; new rows take places in the table at the bound.
    TDaten daten;
    const auto tables = daten.Lock();
    std::mt19937 random(5);
    const auto address = [&] { return Address(int(random() % 400)); };
    for (int n = 0; n < TTables::kHostLimit; ++n)
        tables->AddHostRow(address(), "M", "eth0");
    for (int step = 0; step < 3000; ++step) {
        if (step % 5 == 0)
            tables->DeleteHostRow(int(random() % tables->HostCount()));
        else
            tables->AddHostRow(address(), "N", "eth0");
        const TAddress probe = address();
        int first = -1;
        for (int row = 0; row < tables->HostCount() && first < 0; ++row)
            first = tables->Hosts()[row].HostIp == probe ? row : -1;
        QCOMPARE(tables->FindHost(probe), first);
    }
    for (int row = 0; row < tables->HostCount(); ++row)
        QCOMPARE(tables->HostRowOfId(tables->HostIdAt(row)), row);
    QVERIFY(tables->LimitCounts().HostsReplaced > 0);
}

void TestLimits::overlongAddressOrFieldsMakeNoRow()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    qint32 count = 0;
    const QByteArray longIp = "192.168.1." + QByteArray(1900, '7');
    HandleStationDatagram(daten, "r " + longIp + " - - 00:00:00:00:00:01 - eth0", kReporter, count);
    HandleStationDatagram(daten, "r 192.168.1.1 - - " + QByteArray(256, 'A') + " - eth0", kReporter,
                          count);
    HandleStationDatagram(daten, "r rssi - - AA -50 " + QByteArray(3000, 'x'), kReporter, count);
    // The longest texts that are kept: a dotted address of 15 bytes, fields of 255.
    HandleStationDatagram(daten, "r 192.168.1.255 - - " + QByteArray(255, 'A') + " - eth0",
                          kReporter, count);
    HandleStationDatagram(daten, "r rssi - - AA -50 " + QByteArray(255, 'x'), kReporter, count);
    const auto tables = daten.Lock();
    QCOMPARE(tables->HostCount(), 1);
    QCOMPARE(tables->Hosts()[0].HostIp, Ip("192.168.1.255"));
    QCOMPARE(tables->Clients().size(), 1);
    QCOMPARE(tables->LimitCounts().ReportsTooLong, 2u);
    QCOMPARE(tables->LimitCounts().BadAddresses, 1u); // the long "address" is none
}

void TestLimits::countsReachTheErrorLineText()
{
    QCOMPARE(ErrorText::TableLimits({}), QString());
    TTables::TLimitCounts counts;
    counts.RoutersReplaced = 2;
    counts.HostsReplaced = 5;
    counts.ReplacedUpBytes = 1572864;
    counts.ReplacedDownBytes = 3 * 1048576;
    counts.ReportsTooLong = 1;
    QCOMPARE(ErrorText::TableLimits(counts),
             QStringLiteral("router table full: 2 silent routers replaced; host table full: 5 "
                            "hosts replaced, who had counted 1.500 MB up and 3.000 MB down; 1 "
                            "station reports with overlong fields ignored"));
}

QTEST_APPLESS_MAIN(TestLimits)
#include "test_limits.moc"
