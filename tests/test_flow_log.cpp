// What the flow log window shows, computed without a window: the rows, newest first, the
// filter, the traffic texts, the marks of local addresses, and the port bars.
#include "FlowDatagrams.h"
#include "Printers.h"
#include "core/Data.h"
#include "present/FlowLogView.h"

#include <QTest>

namespace {
// The local subnet set in the constructor of Log is "192.168.1", so kHostA and kHostB count as
// local and kRemote does not.
const TAddress kHostA = Ip(192, 168, 1, 10);
const TAddress kHostB = Ip(192, 168, 1, 20);
const TAddress kRemote = Ip(8, 8, 8, 8);

// Each test builds its own Log, so the flow log starts empty. Flow appends one record under the
// lock, and View computes the whole view under the lock.
struct Log {
    Log() { daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}}); }
    void Flow(const TAddress& src, quint16 srcPort, const TAddress& dst, quint16 dstPort,
              qint64 bytes)
    {
        // FlowRecord takes both addresses first, then both ports, then the bytes, which differs
        // from the order of this method's parameters.
        daten.Lock()->AppendToFlowLog(FlowRecord{src, dst, srcPort, dstPort, bytes});
    }
    // By default there is no filter, both directions are counted, and a port needs more than 10 kB
    // to get a bar.
    FlowLogView View(std::vector<TAddress> filter = {},
                     FlowLogOptions::Direction counted = FlowLogOptions::Both, int kb = 10)
    {
        const auto tables = daten.Lock();
        return ComputeFlowLog(*tables, FlowLogOptions{std::move(filter), counted, kb});
    }
    TDaten daten;
};

// The ports come out in the order of view.Bars, and every expected list below is ascending.
QList<int> Ports(const FlowLogView& view)
{
    QList<int> ports;
    for (const PortBar& bar : view.Bars)
        ports << bar.Port;
    return ports;
}
} // namespace

class TestFlowLog : public QObject {
    Q_OBJECT
private slots:
    void emptyLogListsFourHundredEmptyRows();
    void filterWithoutMatchShowsNoRow();
    void newestFirstWithTrafficTexts();
    void thresholdAndColourOfBars();
    void directionsCountTheRemotePort_data();
    void directionsCountTheRemotePort();
    void filteredHostCountsOnlyItsOwnSide();
    void portAboveTheTableIsNotCounted();
    void deviceIsFoundByEveryAddress_data();
    void deviceIsFoundByEveryAddress();
};

void TestFlowLog::emptyLogListsFourHundredEmptyRows()
{
    Log log;
    const FlowLogView view = log.View();
    // Even an empty log yields 400 rows, all with empty texts and no local marks.
    QCOMPARE(view.Rows.size(), size_t(400));
    QCOMPARE(view.Rows[0].Texts, (std::array<QString, 5>{}));
    QVERIFY(!view.Rows[0].SrcLocal);
    QVERIFY(view.Bars.empty());
}

void TestFlowLog::filterWithoutMatchShowsNoRow()
{
    Log log;
    log.Flow(kHostA, 1000, kRemote, 80, 5000);
    // A filter that matches nothing gives no rows at all, not 400 blank ones as in the unfiltered
    // empty case.
    QVERIFY(log.View({Ip(10, 9, 9, 9)}).Rows.empty());
}

void TestFlowLog::newestFirstWithTrafficTexts()
{
    Log log;
    log.Flow(kHostA, 1000, kRemote, 80, 1536);
    log.Flow(kRemote, 443, kHostB, 2000, 0);
    const FlowLogView view = log.View();
    // Row 0 is the flow appended last. Its 0 bytes give an empty traffic text, not "0.00 kB".
    QCOMPARE(view.Rows[0].Texts,
             (std::array<QString, 5>{QStringLiteral("8.8.8.8"), QStringLiteral("443"),
                                     QStringLiteral("192.168.1.20"), QStringLiteral("2000"),
                                     QString()}));
    // 1536 bytes divided by 1024 gives 1.50, shown with two decimals.
    QCOMPARE(view.Rows[1].Texts[FlowLogColumn::Traffic], QStringLiteral("1.50 kB"));
    QVERIFY(view.Rows[1].SrcLocal && !view.Rows[1].DstLocal);
    QVERIFY(!view.Rows[0].SrcLocal && view.Rows[0].DstLocal);
    QCOMPARE(view.Rows[2].Texts[FlowLogColumn::SrcIp], QString()); // not yet filled
    // 4294967295 / 1024 = 4194303.999…, which rounds to 4194304.00.
    QCOMPARE(FlowTrafficText(4294967295), QStringLiteral("4194304.00 kB"));
}

void TestFlowLog::thresholdAndColourOfBars()
{
    Log log;
    log.Flow(kHostA, 1000, kRemote, 80, 10240);   // exactly 10 kB: no bar
    log.Flow(kHostA, 1000, kRemote, 81, 10241);   // just above: a bar of 10
    log.Flow(kHostA, 1000, kRemote, 82, 2000000); // above 1 MB: red, 1953
    log.Flow(kHostA, 1000, kRemote, 83, 5000);    // two flows to one port add up
    log.Flow(kHostA, 1001, kRemote, 83, 6000);
    const FlowLogView view = log.View();
    // Port 80 has no bar because 10240 is not above 10 × 1024. Port 83 gets one because its two
    // flows add up to 11000 bytes.
    QCOMPARE(Ports(view), (QList<int>{81, 82, 83}));
    QCOMPARE(view.Bars[0].Kb, 10);
    QCOMPARE(view.Bars[0].Colour, Colours::Blue);
    QCOMPARE(view.Bars[1].Kb, 1953);
    QCOMPARE(view.Bars[1].Colour, Colours::Red);
    // 11000 / 1024 = 10.74, and the bar holds the truncated 10.
    QCOMPARE(view.Bars[2].Kb, 10);
    // A threshold of 0 gives a bar to every port with any bytes. At 1024 kB, only port 82's
    // 2000000 bytes exceed 1048576.
    QCOMPARE(Ports(log.View({}, FlowLogOptions::Both, 0)), (QList<int>{80, 81, 82, 83}));
    QCOMPARE(Ports(log.View({}, FlowLogOptions::Both, 1024)), QList<int>{82});
}

void TestFlowLog::directionsCountTheRemotePort_data()
{
    QTest::addColumn<int>("counted");
    QTest::addColumn<QList<int>>("ports");
    // In the Out case, a flow from a local host counts its destination port. In the In case, a
    // flow to a local host counts its remote source port.
    QTest::newRow("Out: the remote port the host sends to")
        << int(FlowLogOptions::Out) << QList<int>{80};
    QTest::newRow("In: the remote port the answer comes from")
        << int(FlowLogOptions::In) << QList<int>{443};
    QTest::newRow("both") << int(FlowLogOptions::Both) << QList<int>{80, 443};
}

void TestFlowLog::directionsCountTheRemotePort()
{
    QFETCH(int, counted);
    QFETCH(QList<int>, ports);
    Log log;
    log.Flow(kHostA, 40000, kRemote, 80, 20000);  // the host asks a web server
    log.Flow(kRemote, 443, kHostA, 40001, 30000); // and is answered by another
    const FlowLogView view = log.View({}, FlowLogOptions::Direction(counted));
    QCOMPARE(Ports(view), ports);
    const bool out = counted != FlowLogOptions::In;
    // Rows[1] is the outgoing flow. Its source is marked local for Out and Both, but not for In.
    QCOMPARE(view.Rows[1].SrcLocal, out); // the marks follow the direction too
    // Rows[0] is the answer. Its destination is marked local for In and Both, but not for Out.
    QCOMPARE(view.Rows[0].DstLocal, !out || counted == FlowLogOptions::Both);
}

void TestFlowLog::filteredHostCountsOnlyItsOwnSide()
{
    // A flow from local host B to host A counts for A as incoming (B's port) only.
    Log log;
    log.Flow(kHostB, 5000, kHostA, 22, 40000);
    const FlowLogView view = log.View({kHostA});
    QCOMPARE(view.Rows.size(), size_t(1));
    QVERIFY(view.Rows[0].SrcLocal && view.Rows[0].DstLocal);
    // Host A is the destination here, so only the source port 5000 is counted, as incoming.
    QCOMPARE(Ports(view), QList<int>{5000});
    QCOMPARE(Ports(log.View()), (QList<int>{22, 5000})); // unfiltered: both sides
}

void TestFlowLog::portAboveTheTableIsNotCounted()
{
    Log log;
    // Port 65535 falls outside the port table; 65534 is still inside it.
    log.Flow(kHostA, 1000, kRemote, 65535, 50000);
    log.Flow(kHostA, 1000, kRemote, 65534, 50000);
    QCOMPARE(Ports(log.View()), QList<int>{65534});
}

void TestFlowLog::deviceIsFoundByEveryAddress_data()
{
    QTest::addColumn<TAddress>("asked");
    QTest::newRow("by its IPv4 address") << kHostA;
    QTest::newRow("by its first IPv6 address") << Ip("2001:db8::a");
    QTest::newRow("by a temporary IPv6 address") << Ip("2001:db8:0:a:1234:5678:9abc:def0");
}

void TestFlowLog::deviceIsFoundByEveryAddress()
{
    // Host A is dual-stack: its flows over IPv4 and both IPv6 addresses are one device's.
    QFETCH(TAddress, asked);
    Log log;
    {
        const auto tables = log.daten.Lock();
        // Both IPv4 hosts are bound to distinct MACs. The two IPv6 addresses are then reported
        // with host A's MAC.
        tables->AddHostRow(kHostA, "02:00:00:00:00:0a", "br-lan");
        tables->AddHostRow(kHostB, "02:00:00:00:00:0b", "br-lan");
        tables->ReportHost(Ip("2001:db8::a"), "02:00:00:00:00:0a", "br-lan");
        tables->ReportHost(Ip("2001:db8:0:a:1234:5678:9abc:def0"), "02:00:00:00:00:0a", "br-lan");
    }
    const TAddress remote6 = Ip("2a00:1450:4001:80b::200e");
    log.Flow(kHostA, 1000, kRemote, 80, 1);
    log.Flow(remote6, 443, Ip("2001:db8::a"), 2000, 2);
    log.Flow(Ip("2001:db8:0:a:1234:5678:9abc:def0"), 3000, remote6, 443, 3);
    log.Flow(kHostB, 1000, kRemote, 80, 4); // another device's
    std::vector<TAddress> filter;
    {
        const auto tables = log.daten.Lock();
        // Whichever of the three addresses is asked, the same three rows are expected, so the
        // filter must cover all of them.
        filter = DeviceAddresses(*tables, asked);
    }
    // A threshold of 0 lets the flows of 1 to 3 bytes still make bars.
    const FlowLogView view = log.View(filter, FlowLogOptions::Both, 0);
    // Host B's flow is left out, because its MAC differs.
    QCOMPARE(view.Rows.size(), size_t(3));
    QCOMPARE(view.Rows[0].Texts[FlowLogColumn::SrcIp],
             QStringLiteral("2001:db8:0:a:1234:5678:9abc:def0"));
    QCOMPARE(view.Rows[1].Texts[FlowLogColumn::SrcIp], QStringLiteral("2a00:1450:4001:80b::200e"));
    QVERIFY(view.Rows[0].SrcLocal && view.Rows[1].DstLocal); // local by the station reports
    // Port 443 appears once, although one IPv6 flow counts it as an incoming source and the other
    // as an outgoing destination.
    QCOMPARE(Ports(view), (QList<int>{80, 443}));
}

// No QApplication is created, because the view is computed without any widget.
QTEST_APPLESS_MAIN(TestFlowLog)
#include "test_flow_log.moc"
