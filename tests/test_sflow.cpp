// sFlow version 5: hand-made datagrams through the decoder, as a table (Ethernet, 802.1Q and
// QinQ, IPv4 and IPv6 headers, data records, expanded samples, what is skipped, what is cut
// short), and through flow intake: the agent's router row, its sequence, the hosts' bytes.
#include "Printers.h"
#include "SflowDatagrams.h"
#include "core/Data.h"
#include "intake/FlowIntake.h"
#include "intake/SflowDecoder.h"

#include <QTest>

using namespace Sflow;

namespace {
const TAddress kLan = TAddress::V4(0x0A000007u);    // 10.0.0.7
const TAddress kRemote = TAddress::V4(0xC6336401u); // 198.51.100.1
const TAddress kLan6 = *TAddress::Parse("2001:db8:1::7");
const TAddress kRemote6 = *TAddress::Parse("2001:db8:ff::1");
} // namespace

Q_DECLARE_METATYPE(QList<FlowRecord>)

class TestSflow : public QObject {
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void countsToHostsUnderTheAgent();
    void lossFromEachSourcesSamplesAndTheirDrops();
    void fixtures();
    void ipv6AddressesJoinTheDeviceOfTheFramesMac();
};

void TestSflow::decodes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QList<FlowRecord>>("flows");
    const QByteArray v4 = Ipv4Packet(kLan, kRemote, 50000, 443, 1500);
    const QByteArray v6 = Ipv6Packet(kRemote6, kLan6, 443, 50001, 1200);
    QTest::newRow("Ethernet, IPv4, rate 10")
        << Datagram(1, {FlowSample(10, {HeaderRecord(Frame(v4, false))})}) << true
        << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 15000}};
    QTest::newRow("802.1Q, IPv6: its header's 40 bytes count")
        << Datagram(1, {FlowSample(1, {HeaderRecord(Frame(v6, true, {0x8100}))})}) << true
        << QList<FlowRecord>{{kRemote6, kLan6, 443, 50001, 1240}};
    QTest::newRow("QinQ, IPv4")
        << Datagram(1, {FlowSample(2, {HeaderRecord(Frame(v4, false, {0x88a8, 0x8100}))})}) << true
        << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 3000}};
    QTest::newRow("a bare IPv4 header (protocol 11)")
        << Datagram(1, {FlowSample(1, {HeaderRecord(v4, 11)})}) << true
        << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 1500}};
    QTest::newRow("expanded sample, IPv4 data record only")
        << Datagram(1, {FlowSample(100, {DataRecord(kRemote, kLan, 53, 40000, 80)}, true)}) << true
        << QList<FlowRecord>{{kRemote, kLan, 53, 40000, 8000}};
    QTest::newRow("IPv6 data record")
        << Datagram(1, {FlowSample(1, {DataRecord(kLan6, kRemote6, 40000, 443, 700)})}) << true
        << QList<FlowRecord>{{kLan6, kRemote6, 40000, 443, 700}};
    QTest::newRow("the header wins over the data record of the same packet")
        << Datagram(1, {FlowSample(1, {DataRecord(kLan, kRemote, 1, 2, 9999),
                                       HeaderRecord(Frame(v4, false))})})
        << true << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 1500}};
    QTest::newRow("counter samples and unknown records are skipped")
        << Datagram(7, {CounterSample(),
                        FlowSample(1, {Element(1001, QByteArray(10, 'x')),
                                       HeaderRecord(Frame(v4, false))}),
                        Element(0x1234001, QByteArray(12, 'y'))})
        << true << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 1500}};
    QTest::newRow("an IPv6 agent, rate 0 read as 1")
        << Datagram(1, {FlowSample(0, {HeaderRecord(Frame(v4, false))})}, kRemote6, 2) << true
        << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 1500}};
    QTest::newRow("a frame of another type gives no flow")
        << Datagram(1, {FlowSample(1, {HeaderRecord(QByteArray(12, '\x01') + "\x08\x06" +
                                                    QByteArray(28, '\0'))})})
        << true << QList<FlowRecord>{};
    QTest::newRow("a header cut inside the IPv4 header gives no flow")
        << Datagram(1, {FlowSample(1, {HeaderRecord(Frame(v4.left(12), false))})}) << true
        << QList<FlowRecord>{};
    QByteArray cut = Datagram(1, {FlowSample(1, {HeaderRecord(Frame(v4, false))}),
                                  FlowSample(1, {HeaderRecord(Frame(v6, true))})});
    cut.chop(30);
    QTest::newRow("cut short: the first sample counts")
        << cut << false << QList<FlowRecord>{{kLan, kRemote, 50000, 443, 1500}};
    QByteArray lying = Datagram(1, {FlowSample(1, {HeaderRecord(Frame(v4, false))})});
    lying[35] = '\x7f'; // the sample's length: far past the end
    QTest::newRow("a length past the end") << lying << false << QList<FlowRecord>{};
}

void TestSflow::decodes()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, whole);
    QFETCH(QList<FlowRecord>, flows);
    TDecodedDatagram decoded;
    QCOMPARE(DecodeSflowDatagram(datagram, decoded), whole);
    QVERIFY(decoded.HeaderRead);
    QCOMPARE(QList<FlowRecord>(decoded.Records.begin(), decoded.Records.end()), flows);
    // Every prefix is read without harm, and never as more than the whole.
    for (qsizetype size = 0; size < datagram.size(); ++size) {
        TDecodedDatagram part;
        DecodeSflowDatagram(QByteArrayView(datagram).first(size), part);
        QVERIFY(part.Records.size() <= decoded.Records.size());
    }
}

// Flows of the agent count to the local hosts; the agent is the router, and the sample of a
// datagram missing from its sub-agent's sequence is counted lost.
void TestSflow::countsToHostsUnderTheAgent()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    daten.Lock()->ReportHost(kLan, "00:11:22:33:44:55", "eth0");
    TFlowIntake intake(daten);
    const auto sample = [](quint32 sequence) {
        return FlowSample(10,
                          {HeaderRecord(Frame(Ipv4Packet(kLan, kRemote, 50000, 443, 100), false))},
                          false, sequence);
    };
    TAddress agent;
    QVERIFY(intake.HandleSflowDatagram(Datagram(1, {sample(1)}), &agent));
    QCOMPARE(agent, TAddress::V4(0xC0000201u));
    QVERIFY(intake.HandleSflowDatagram(Datagram(3, {sample(3), sample(4)})));
    QVERIFY(!intake.HandleSflowDatagram(QByteArray("\0\0\0\x04", 4)));
    const auto tables = daten.Lock();
    QCOMPARE(tables->Routers().size(), 1);
    QCOMPARE(tables->Routers()[0].RouterIp, TAddress::V4(0xC0000201u));
    QCOMPARE(tables->Routers()[0].RouterLostFlows, 1);
    QCOMPARE(tables->Routers()[0].RouterUpBytes, 3000);
    QCOMPARE(tables->Hosts()[0].HostUpBytes, 3000);
    const TIntakeCounts counts = intake.Counts();
    QCOMPARE(counts.Datagrams[TIntakeCounts::Sflow], quint64(2));
    QCOMPARE(counts.Flows[TIntakeCounts::Sflow], quint64(3));
    QCOMPARE(counts.Unreadable, quint64(1));
}

// Each source's samples are a sequence of their own, whichever sub-agent or kind of sample
// carries them: the samples missing are the agent's lost flows, once, also where a whole
// datagram went missing; a late sample heals it, a repeated one changes nothing, and a source
// that starts again forgets its loss, as a NetFlow stream does. The sources' drop counters,
// from samples in order, add up as they grow; one that starts again counts from zero.
// Sub-agents are listed once there are two.
void TestSflow::lossFromEachSourcesSamplesAndTheirDrops()
{
    TDaten daten;
    TFlowIntake intake(daten);
    const QByteArray header =
        HeaderRecord(Frame(Ipv4Packet(kRemote, kLan, 443, 50000, 100), false));
    const auto sample = [&header](quint32 source, quint32 sequence, quint32 drops,
                                  bool expanded = false) {
        return FlowSample(1, {header}, expanded, sequence, source, drops);
    };
    const struct {
        quint32 subAgent, datagram;
        QList<QByteArray> samples;
        qint64 lost, drops;
    } steps[] = {
        {0, 1, {sample(3, 1, 0), sample(3, 2, 0)}, 0, 0},
        {1, 1, {sample(4, 1, 5)}, 0, 5},
        {0, 2, {sample(3, 5, 2, true)}, 2, 7}, // samples 3 and 4 of source 3 missing
        {1, 3, {sample(4, 3, 9)}, 3, 11},      // datagram 2 of sub-agent 1 with sample 2
        {1, 4, {sample(4, 1, 1)}, 3, 11},      // a sample had already
        {0, 3, {sample(3, 6, 2), sample(4, 2, 1)}, 2, 11}, // late: sample 2 heals its loss
        {0, 4, {sample(3, 0, 1)}, 0, 12}, // source 3 started again: its loss is forgotten
    };
    for (const auto& step : steps) {
        QVERIFY(intake.HandleSflowDatagram(
            Datagram(step.datagram, step.samples, kRemote6, step.subAgent)));
        const TRouterRow router = daten.Lock()->Routers()[0];
        QCOMPARE(router.RouterLostFlows, step.lost);
        QCOMPARE(router.RouterSampleDrops, step.drops);
    }
    const TRouterRow router = daten.Lock()->Routers()[0];
    QCOMPARE(router.RouterSubAgents, (QList<quint32>{0, 1}));
    QCOMPARE(router.RouterIp, kRemote6);
}

// A device known by its IPv4 report only: its IPv6 address, seen as the source of sampled
// frames with its MAC, joins it and counts to it; an address outside the local subnets, or
// one under a MAC no report named, joins nothing.
void TestSflow::ipv6AddressesJoinTheDeviceOfTheFramesMac()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0", "2001:db8:1::/64"}});
    daten.Lock()->ReportHost(kLan, "00:aa:bb:cc:dd:02", "eth0"); // Frame()'s source MAC
    TFlowIntake intake(daten);
    const auto send = [&](const TAddress& src, quint32 sequence) {
        const QByteArray frame = Frame(Ipv6Packet(src, kRemote6, 50000, 443, 960), true);
        return intake.HandleSflowDatagram(
            Datagram(sequence, {FlowSample(1, {HeaderRecord(frame)})}));
    };
    QVERIFY(send(kLan6, 1));
    QVERIFY(send(*TAddress::Parse("2001:db8:2::9"), 2)); // not ours
    const auto tables = daten.Lock();
    QCOMPARE(tables->HostCount(), 1);
    const THostRow& host = tables->Hosts()[0];
    QCOMPARE(host.HostIpv6.size(), 1);
    QCOMPARE(host.HostIpv6[0].Address, kLan6);
    QCOMPARE(host.HostDevice, QByteArray("eth0"));
    QCOMPARE(host.HostUpBytes, 1000);
}

// The files of tests/data (make-fixtures.py), which the fuzz harness replays too.
void TestSflow::fixtures()
{
    TDecodedDatagram decoded;
    QVERIFY(DecodeSflowDatagram(Fixture("sflow-samples.bin"), decoded));
    QCOMPARE(decoded.Sequence, quint32(10));
    QCOMPARE(decoded.Agent, TAddress::V4(0xC0000201u));
    const QList<FlowRecord> flows(decoded.Records.begin(), decoded.Records.end());
    QCOMPARE(flows, (QList<FlowRecord>{
                        {TAddress::V4(0x0A000001u), TAddress::V4(0xC0000201u), 1000, 80, 1000},
                        {*TAddress::Parse("2001:db8:1::2"), *TAddress::Parse("2001:db8:ff::2"),
                         1001, 81, 200},
                        {TAddress::V4(0x0A000003u), TAddress::V4(0xC0000203u), 1002, 82, 30000}}));
    QVERIFY(!DecodeSflowDatagram(Fixture("sflow-sample-past-the-end.bin"), decoded));
    QVERIFY(decoded.HeaderRead);
    QVERIFY(decoded.Records.empty());
}

QTEST_GUILESS_MAIN(TestSflow)
#include "test_sflow.moc"
