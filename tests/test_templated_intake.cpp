// NetFlow v9 and IPFIX: hand-made datagrams through the flow intake. Templates come before
// or after their data, are refreshed and withdrawn, differ between two domains of one
// exporter; variable-length, enterprise and unknown fields are skipped by their length; sets
// cut short keep what came before; IPv6 flows and data of unknown templates are counted, not
// guessed. The template store under a flood keeps the templates in use; templates that
// describe no record are refused; the work per record follows its bytes. Each source id and
// domain has its own sequence, as its RFC counts it; late datagrams heal the loss, repeated
// ones count once.
#include "Printers.h"
#include "core/Data.h"
#include "intake/FlowIntake.h"

#include <QTest>
#include <QtEndian>
#include <chrono>

namespace {
const TAddress kExporter = Ip("192.168.1.1");

QByteArray U16(quint16 v)
{
    return QByteArray(1, char(v >> 8)) + char(v & 0xff);
}

QByteArray U32(quint32 v)
{
    return U16(quint16(v >> 16)) + U16(quint16(v));
}

struct Field {
    quint16 Type;
    quint16 Length;
    bool Enterprise = false;
};

// The fields the collector reads, and the protocol, which it skips.
const QList<Field> kFlowFields{{8, 4}, {12, 4}, {7, 2}, {11, 2}, {1, 4}, {4, 1}};

QByteArray TemplateRecord(quint16 id, const QList<Field>& fields)
{
    QByteArray record = U16(id) + U16(quint16(fields.size()));
    for (const Field& field : fields) {
        record += U16(field.Enterprise ? (field.Type | 0x8000) : field.Type) + U16(field.Length);
        if (field.Enterprise)
            record += U32(29305); // an enterprise number
    }
    return record;
}

QByteArray Set(quint16 id, const QByteArray& body)
{
    return U16(id) + U16(quint16(body.size() + 4)) + body;
}

// A flow of the kFlowFields template: 10.0.0.n to 192.0.2.n, bytes as given.
QByteArray FlowRecordBytes(int n, quint32 bytes)
{
    return U32(0x0a000000u + quint32(n)) + U32(0xc0000200u + quint32(n)) + U16(1000) + U16(80) +
           U32(bytes) + QByteArray(1, 6);
}

QByteArray V9(quint32 sequence, const QByteArray& flowsets, quint32 source = 0)
{
    return U16(9) + U16(0) + U32(1000) + U32(1700000000) + U32(sequence) + U32(source) + flowsets;
}

QByteArray Ipfix(quint32 sequence, const QByteArray& sets, quint32 domain = 0)
{
    return U16(10) + U16(quint16(16 + sets.size())) + U32(1700000000) + U32(sequence) +
           U32(domain) + sets;
}

// The tables after the datagrams, from the exporter, with 10.0.0.1 to .9 as hosts.
struct Intake {
    Intake()
    {
        daten.ReplaceNetworkLists({.LocalSubnets = {"10.0.0"}});
        const auto tables = daten.Lock();
        for (int n = 1; n <= 9; ++n)
            tables->AddHostRow(TAddress::V4(0x0A000000u + quint32(n)), "M", "eth0");
        // Hosts 1 and 2 are dual-stack: 2001:db8::1 and ::2 are theirs too.
        tables->TieIpv6(0, Ip("2001:db8::1"), 0);
        tables->TieIpv6(1, Ip("2001:db8::2"), 0);
    }
    std::optional<FlowStatus> Take(const QByteArray& datagram, const TAddress& from = kExporter)
    {
        return intake.HandleDatagram(datagram, from);
    }
    qint64 Up(int n) { return daten.Lock()->Hosts()[n - 1].HostUpBytes; }
    TTables::TLimitCounts Counts() { return daten.Lock()->LimitCounts(); }
    TRouterRow Router() { return daten.Lock()->Routers().value(0); }

    TDaten daten;
    TFlowIntake intake{daten};
};
} // namespace

class TestTemplatedIntake : public QObject {
    Q_OBJECT
private slots:
    void recordsOfATemplateAreCounted_data();
    void recordsOfATemplateAreCounted();
    void templateWithdrawnAndRefreshed();
    void twoDomainsOfOneExporterKeepTheirTemplates();
    void setCutShortKeepsWhatCameBefore();
    void floodOfTemplatesKeepsNoExporterOut();
    void templatesInUseArePushedOutOnlyWhenIdle();
    void templatesThatDescribeNoRecordAreRefused_data();
    void templatesThatDescribeNoRecordAreRefused();
    void workPerRecordFollowsItsBytes();
    void datagramsLongerThanAnEthernetFrameAreRead();
    void eachSourceIdAndDomainHasItsOwnSequence();
    void lateDatagramHealsTheLoss_data();
    void lateDatagramHealsTheLoss();
    void repeatedIpfixMessageCountsOnce();
    void v9SequenceCountsExportPackets();
    void ipfixSequenceCountsDataRecords();
};

void TestTemplatedIntake::recordsOfATemplateAreCounted_data()
{
    QTest::addColumn<QByteArrayList>("datagrams");
    QTest::addColumn<qint64>("up1"); // host 10.0.0.1's upload afterwards
    QTest::addColumn<qint64>("up2");
    QTest::addColumn<quint64>("unknownSets");
    const QByteArray data = FlowRecordBytes(1, 1500) + FlowRecordBytes(2, 700);
    QTest::newRow("v9: template, then data")
        << QByteArrayList{V9(1, Set(0, TemplateRecord(256, kFlowFields)) + Set(256, data))}
        << qint64(1500) << qint64(700) << quint64(0);
    QTest::newRow("v9: data before its template, not guessed")
        << QByteArrayList{V9(1, Set(256, data)),
                          V9(2, Set(0, TemplateRecord(256, kFlowFields)) + Set(256, data))}
        << qint64(1500) << qint64(700) << quint64(1);
    QTest::newRow("IPFIX: template, then data")
        << QByteArrayList{Ipfix(0, Set(2, TemplateRecord(256, kFlowFields)) + Set(256, data))}
        << qint64(1500) << qint64(700) << quint64(0);
    QTest::newRow("v9: padding after the records")
        << QByteArrayList{V9(1, Set(0, TemplateRecord(256, kFlowFields)) +
                                    Set(256, data + QByteArray(3, '\0')))}
        << qint64(1500) << qint64(700) << quint64(0);
    // A variable-length field before the flow's fields, and an enterprise field among them.
    const QList<Field> variable{{82, 65535}, {8, 4}, {12, 4}, {9999, 4, true}, {1, 8}};
    const QByteArray shortName = QByteArray(1, 4) + "eth0";
    const QByteArray longName = QByteArray(1, char(255)) + U16(300) + QByteArray(300, 'n');
    const auto varRecord = [](const QByteArray& name, int n, quint64 bytes) {
        return name + U32(0x0a000000u + quint32(n)) + U32(0x08080808) + U32(7) +
               U32(quint32(bytes >> 32)) + U32(quint32(bytes));
    };
    QTest::newRow("IPFIX: variable-length and enterprise fields skipped")
        << QByteArrayList{Ipfix(
               0, Set(2, TemplateRecord(300, variable)) +
                      Set(300, varRecord(shortName, 1, 5000000000) + varRecord(longName, 2, 42)))}
        << qint64(5000000000) << qint64(42) << quint64(0);
    const QList<Field> ipv6{{27, 16}, {28, 16}, {1, 4}};
    const auto v6 = [](const char* text) {
        const TAddress address = Ip(text);
        return U32(quint32(address.High() >> 32)) + U32(quint32(address.High())) +
               U32(quint32(address.Low() >> 32)) + U32(quint32(address.Low()));
    };
    QTest::newRow("IPFIX: IPv6 flows counted to their devices")
        << QByteArrayList{Ipfix(0, Set(2, TemplateRecord(256, ipv6)) +
                                       Set(256, v6("2001:db8::1") + v6("2a00::80") + U32(10) +
                                                    v6("2001:db8::2") + v6("2a00::80") + U32(20)))}
        << qint64(10) << qint64(20) << quint64(0);
    // Options templates describe the exporter: their records are skipped, not guessed.
    const QByteArray options = U16(257) + U16(2) + U16(1) + U16(10) + U16(4) + U16(1) + U16(4);
    QTest::newRow("IPFIX: options template and its data")
        << QByteArrayList{Ipfix(0, Set(3, options) + Set(257, U32(1) + U32(2)))} << qint64(0)
        << qint64(0) << quint64(0);
}

void TestTemplatedIntake::recordsOfATemplateAreCounted()
{
    QFETCH(QByteArrayList, datagrams);
    QFETCH(qint64, up1);
    QFETCH(qint64, up2);
    QFETCH(quint64, unknownSets);
    Intake intake;
    for (const QByteArray& datagram : datagrams)
        intake.Take(datagram);
    QCOMPARE(intake.Up(1), up1);
    QCOMPARE(intake.Up(2), up2);
    QCOMPARE(intake.Counts().Templates.UnknownSets, unknownSets);
    QCOMPARE(intake.daten.Lock()->Routers().size(), 1);
    // Every source is host 1 or 2: the router's sum is theirs, whichever the IP version.
    QCOMPARE(intake.Router().RouterUpBytes, up1 + up2);
}

void TestTemplatedIntake::templateWithdrawnAndRefreshed()
{
    Intake intake;
    intake.Take(
        Ipfix(0, Set(2, TemplateRecord(256, kFlowFields)) + Set(256, FlowRecordBytes(1, 100))));
    intake.Take(Ipfix(1, Set(2, U16(256) + U16(0)))); // withdrawn
    intake.Take(Ipfix(1, Set(256, FlowRecordBytes(1, 100))));
    QCOMPARE(intake.Up(1), 100);
    QCOMPARE(intake.Counts().Templates.UnknownSets, 1u);
    // Defined again with the addresses swapped: the new layout counts.
    const QList<Field> swapped{{12, 4}, {8, 4}, {7, 2}, {11, 2}, {1, 4}, {4, 1}};
    intake.Take(Ipfix(1, Set(2, TemplateRecord(256, swapped))));
    intake.Take(Ipfix(1, Set(256, U32(0xc0000201) + U32(0x0a000002) + U16(80) + U16(1000) +
                                      U32(64) + QByteArray(1, 6))));
    QCOMPARE(intake.Up(2), 64);
    // Withdrawing all of them.
    intake.Take(Ipfix(2, Set(2, U16(2) + U16(0))));
    intake.Take(Ipfix(2, Set(256, FlowRecordBytes(1, 100))));
    QCOMPARE(intake.Counts().Templates.UnknownSets, 2u);
}

void TestTemplatedIntake::twoDomainsOfOneExporterKeepTheirTemplates()
{
    Intake intake;
    const QList<Field> swapped{{12, 4}, {8, 4}, {7, 2}, {11, 2}, {1, 4}, {4, 1}};
    intake.Take(Ipfix(0, Set(2, TemplateRecord(256, kFlowFields)), 1));
    intake.Take(Ipfix(0, Set(2, TemplateRecord(256, swapped)), 2));
    intake.Take(Ipfix(0, Set(256, FlowRecordBytes(1, 100)), 1));
    // The same bytes in domain 2: 10.0.0.1 is its destination there.
    intake.Take(Ipfix(1, Set(256, FlowRecordBytes(1, 100)), 2));
    QCOMPARE(intake.Up(1), 100);
    QCOMPARE(intake.daten.Lock()->Hosts()[0].HostDownBytes, 100);
    // Another exporter has none of them.
    intake.Take(Ipfix(0, Set(256, FlowRecordBytes(1, 100)), 1), Ip("192.168.1.2"));
    QCOMPARE(intake.Counts().Templates.UnknownSets, 1u);
}

void TestTemplatedIntake::setCutShortKeepsWhatCameBefore()
{
    Intake intake;
    intake.Take(Ipfix(0, Set(2, TemplateRecord(256, kFlowFields))));
    QByteArray datagram =
        Ipfix(0, Set(256, FlowRecordBytes(1, 100)) + Set(256, FlowRecordBytes(2, 200)));
    datagram.chop(5); // the second set runs past the end
    qToBigEndian(quint16(datagram.size()), datagram.data() + 2);
    QVERIFY(!intake.Take(datagram)); // no status for a datagram cut short
    QCOMPARE(intake.Up(1), 100);
    QCOMPARE(intake.Up(2), 0);
    // A header cut short changes nothing, not even the router table.
    Intake other;
    QVERIFY(!other.Take(V9(1, {}).left(19)));
    QVERIFY(!other.Take(Ipfix(1, {}).left(15)));
    QVERIFY(other.daten.Lock()->Routers().isEmpty());
}

void TestTemplatedIntake::floodOfTemplatesKeepsNoExporterOut()
{
    // 16 senders (spoofed, say) fill the store with templates that never carry data.
    Intake intake;
    for (quint32 sender = 1; sender <= 16; ++sender) {
        QByteArray templates;
        for (int id = 256; id < 256 + TTemplateStore::kPerAddress; ++id)
            templates += TemplateRecord(quint16(id), kFlowFields);
        intake.Take(V9(1, Set(0, templates)), TAddress::V4(0xC6336400u + sender));
    }
    QCOMPARE(intake.Counts().Templates, TTemplateCounts{});
    // A real exporter's template takes the place of the oldest of them; its flows count.
    intake.Take(V9(1, Set(0, TemplateRecord(300, kFlowFields)) +
                          Set(300, FlowRecordBytes(1, 1000) + FlowRecordBytes(1, 2000))));
    intake.Take(V9(2, Set(300, FlowRecordBytes(1, 3000))));
    QCOMPARE(intake.Up(1), 6000);
    QCOMPARE(intake.Counts().Templates.DroppedUnused, 1u);
    // More of them take the places of their own kind, not of the one in use.
    QByteArray more;
    for (int id = 256; id < 356; ++id)
        more += TemplateRecord(quint16(id), kFlowFields);
    intake.Take(V9(1, Set(0, more)), Ip("198.51.100.99"));
    intake.Take(V9(3, Set(300, FlowRecordBytes(1, 4000))));
    QCOMPARE(intake.Up(1), 10000);
    QCOMPARE(intake.Counts().Templates.DroppedUnused, 101u);

    // One sender with many source ids holds its share, no more.
    Intake one;
    for (quint32 source = 0; source < 17; ++source) {
        QByteArray templates;
        for (int id = 256; id < 256 + TTemplateStore::kPerAddress / 16; ++id)
            templates += TemplateRecord(quint16(id), kFlowFields);
        one.Take(V9(source, Set(0, templates), source));
    }
    QCOMPARE(one.Counts().Templates.RefusedShare, quint64(TTemplateStore::kPerAddress / 16));
    // A refresh of a template it keeps is no new one.
    one.Take(V9(20, Set(0, TemplateRecord(256, kFlowFields)), 0));
    QCOMPARE(one.Counts().Templates.RefusedShare, quint64(TTemplateStore::kPerAddress / 16));
}

void TestTemplatedIntake::templatesInUseArePushedOutOnlyWhenIdle()
{
    auto now = std::chrono::steady_clock::time_point{};
    TTemplateStore store([&now] { return now; });
    TTemplateCounts counts;
    const TTemplate tmpl = *CompileTemplate({{8, 4}, {12, 4}, {1, 4}}, false, false);
    // Every place taken by a template that carries data, the oldest data first.
    for (quint32 address = 0; address < 16; ++address) {
        for (quint16 id = 256; id < 256 + TTemplateStore::kPerAddress; ++id) {
            store.Keep(address, 0, id, tmpl, counts);
            QVERIFY(store.FindForData(address, 0, id));
            now += std::chrono::milliseconds(100);
        }
    }
    QCOMPARE(store.Count(), TTemplateStore::kInAll);
    store.Keep(99, 0, 256, tmpl, counts);
    QCOMPARE(counts.RefusedInUse, 1u);
    QVERIFY(!store.FindForData(99, 0, 256));
    // Half an hour later the template whose data is longest past makes room, not one that
    // carried data since.
    now += TTemplateStore::kIdle;
    QVERIFY(store.FindForData(0, 0, 256));
    store.Keep(99, 0, 256, tmpl, counts);
    QCOMPARE(counts.DroppedIdle, 1u);
    QVERIFY(store.FindForData(99, 0, 256));
    QVERIFY(store.FindForData(0, 0, 256));
    QVERIFY(!store.FindForData(0, 0, 257));
    QCOMPARE(store.Count(), TTemplateStore::kInAll);
    // Withdrawn, they free their places.
    store.WithdrawAll(1, 0);
    QCOMPARE(store.Count(), TTemplateStore::kInAll - TTemplateStore::kPerAddress);
}

void TestTemplatedIntake::templatesThatDescribeNoRecordAreRefused_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("v9: a field of length 65535 (no variable length in v9)")
        << V9(1, Set(0, TemplateRecord(256, {{8, 4}, {12, 4}, {82, 65535}, {1, 4}})) +
                     Set(256, QByteArray(555, '\1')));
    QTest::newRow("v9: fields of no bytes") << V9(
        1, Set(0, TemplateRecord(256, {{8, 0}, {12, 0}, {1, 0}})) + Set(256, QByteArray(8, 0)));
    QByteArray many; // 300 byte counts, each a step of its own, between skipped fields
    for (int i = 0; i < 300; ++i)
        many += U16(1) + U16(4) + U16(4) + U16(1);
    QTest::newRow("v9: more steps than a record needs")
        << V9(1, Set(0, U16(256) + U16(600) + many) + Set(256, QByteArray(1500, '\1')));
    QTest::newRow("IPFIX: fields of no bytes")
        << Ipfix(0, Set(2, TemplateRecord(256, {{8, 0}, {1, 0}})) + Set(256, QByteArray(8, 0)));
}

void TestTemplatedIntake::templatesThatDescribeNoRecordAreRefused()
{
    QFETCH(QByteArray, datagram);
    Intake intake;
    intake.Take(datagram);
    QCOMPARE(intake.Counts().Templates.RefusedMalformed, 1u);
    QCOMPARE(intake.Counts().Templates.UnknownSets, 1u); // its data: not guessed
    QCOMPARE(intake.Router().RouterUpBytes, 0);
}

void TestTemplatedIntake::workPerRecordFollowsItsBytes()
{
    // 504 fields of no bytes and one of one byte: one step per record, not 505.
    std::vector<TTemplateField> empty(504, TTemplateField{210, 0});
    empty.push_back({4, 1});
    const std::optional<TTemplate> padded = CompileTemplate(empty, false, false);
    QVERIFY(padded);
    QCOMPARE(padded->Steps.size(), size_t(1));
    QCOMPARE(padded->FixedLength, 1);
    QVERIFY(!padded->Counts);
    // Fields the collector reads stay steps of their own; the others merge.
    const std::optional<TTemplate> flow = CompileTemplate(
        {{8, 4}, {4, 1}, {5, 1}, {12, 4}, {6, 1}, {210, 0}, {10, 2}, {1, 8}}, false, true);
    QCOMPARE(flow->Steps.size(), size_t(5));
    QCOMPARE(flow->FixedLength, 21);
    QVERIFY(flow->Counts);

    // The data of a template that carries nothing counted is skipped by its length: IPFIX
    // still counts its records for the sequence.
    Intake intake;
    QByteArray padding;
    for (int i = 0; i < 504; ++i)
        padding += U16(210) + U16(0);
    const QByteArray tmpl =
        U16(256) + U16(505) + padding + U16(4) + U16(1); // 504 empty fields, then protocol
    intake.Take(Ipfix(0, Set(2, tmpl) + Set(256, QByteArray(1000, 6))));
    QCOMPARE(intake.Take(Ipfix(1000, Set(256, QByteArray(30, 6))))->Count, 0);
    QCOMPARE(intake.Router().RouterLostFlows, 0);
    QCOMPARE(intake.Router().RouterCountedSequence, 1030);
}

void TestTemplatedIntake::datagramsLongerThanAnEthernetFrameAreRead()
{
    // 130 records in one v9 datagram of 2,132 bytes, as on a link of jumbo frames.
    Intake intake;
    QByteArray records;
    for (int i = 0; i < 130; ++i)
        records += FlowRecordBytes(1 + i % 2, 10);
    const QByteArray datagram = V9(1, Set(0, TemplateRecord(256, kFlowFields)) + Set(256, records));
    QVERIFY(datagram.size() > 2048);
    QCOMPARE(intake.Take(datagram)->Count, 130);
    QCOMPARE(intake.Up(1) + intake.Up(2), 1300);
}

void TestTemplatedIntake::eachSourceIdAndDomainHasItsOwnSequence()
{
    // Two line cards of one router export with source ids 1 and 2, numbering their packets
    // alike; IPFIX domains do the same with their records.
    Intake v9;
    for (quint32 source : {1u, 2u})
        v9.Take(V9(0, Set(0, TemplateRecord(256, kFlowFields)), source));
    for (quint32 packet = 1; packet <= 10; ++packet) {
        for (quint32 source : {1u, 2u})
            v9.Take(V9(packet, Set(256, FlowRecordBytes(int(source), 100)), source));
    }
    QCOMPARE(v9.Up(1), 1000);
    QCOMPARE(v9.Up(2), 1000);
    QCOMPARE(v9.Router().RouterLostFlows, 0);

    Intake ipfix;
    for (quint32 domain : {1u, 2u})
        ipfix.Take(Ipfix(0, Set(2, TemplateRecord(256, kFlowFields)), domain));
    for (quint32 sequence = 0; sequence < 30; sequence += 3) {
        const QByteArray three =
            Set(256, FlowRecordBytes(1, 1) + FlowRecordBytes(1, 1) + FlowRecordBytes(1, 1));
        ipfix.Take(Ipfix(sequence, three, 1));
        ipfix.Take(Ipfix(sequence * 10, three, 2)); // a domain far ahead of the other
        QCOMPARE(ipfix.Router().RouterLostFlows, 27 * qint64(sequence / 3));
    }
    QCOMPARE(ipfix.Up(1), 60);
}

void TestTemplatedIntake::lateDatagramHealsTheLoss_data()
{
    QTest::addColumn<QList<quint32>>("packets");
    QTest::addColumn<QList<qint64>>("lost"); // after each
    QTest::addColumn<qint64>("up");
    QTest::newRow("12 before 11") << QList<quint32>{10, 12, 11, 13} << QList<qint64>{0, 1, 0, 0}
                                  << qint64(4);
    QTest::newRow("two late in a wider gap")
        << QList<quint32>{10, 14, 12, 11, 15} << QList<qint64>{0, 3, 2, 1, 1} << qint64(5);
    QTest::newRow("repeated: counted once")
        << QList<quint32>{10, 11, 11, 10, 12} << QList<qint64>{0, 0, 0, 0, 0} << qint64(3);
    QTest::newRow("a restart is no late datagram")
        << QList<quint32>{10, 12, 5, 6} << QList<qint64>{0, 1, 0, 0} << qint64(4);
}

void TestTemplatedIntake::lateDatagramHealsTheLoss()
{
    QFETCH(QList<quint32>, packets);
    QFETCH(QList<qint64>, lost);
    QFETCH(qint64, up);
    Intake intake;
    intake.Take(V9(9, Set(0, TemplateRecord(256, kFlowFields)))); // the data starts at 10
    for (qsizetype i = 0; i < packets.size(); ++i) {
        intake.Take(V9(packets[i], Set(256, FlowRecordBytes(1, 1))));
        QCOMPARE(intake.Router().RouterLostFlows, lost[i]);
    }
    QCOMPARE(intake.Up(1), up);
}

void TestTemplatedIntake::repeatedIpfixMessageCountsOnce()
{
    Intake intake;
    intake.Take(Ipfix(0, Set(2, TemplateRecord(256, kFlowFields))));
    const QByteArray message = Ipfix(0, Set(256, FlowRecordBytes(1, 100)));
    QVERIFY(intake.Take(message));
    QVERIFY(!intake.Take(message));
    QCOMPARE(intake.Up(1), 100);
    QVERIFY(intake.Take(Ipfix(1, Set(256, FlowRecordBytes(1, 100)))));
    QCOMPARE(intake.Up(1), 200);
    QCOMPARE(intake.Router().RouterLostFlows, 0);
}

void TestTemplatedIntake::v9SequenceCountsExportPackets()
{
    Intake intake;
    const QByteArray tmpl = Set(0, TemplateRecord(256, kFlowFields));
    const QByteArray two = Set(256, FlowRecordBytes(1, 1) + FlowRecordBytes(2, 1));
    QCOMPARE(intake.Take(V9(10, tmpl + two))->Count, 2);
    intake.Take(V9(11, two));
    QCOMPARE(intake.Router().RouterLostFlows, 0);
    QVERIFY(!intake.Take(V9(11, two))); // the same packet again: nothing counted
    QCOMPARE(intake.Up(1), 2);
    intake.Take(V9(13, two)); // packet 12 lost
    QCOMPARE(intake.Router().RouterLostFlows, 1);
    QCOMPARE(intake.Router().RouterSequence, 13);
}

void TestTemplatedIntake::ipfixSequenceCountsDataRecords()
{
    Intake intake;
    // Templates alone do not move the sequence: the next message has the same one.
    intake.Take(Ipfix(100, Set(2, TemplateRecord(256, kFlowFields))));
    const QByteArray two = Set(256, FlowRecordBytes(1, 1) + FlowRecordBytes(2, 1));
    QCOMPARE(intake.Take(Ipfix(100, two))->Count, 2);
    QCOMPARE(intake.Take(Ipfix(102, two))->Count, 2);
    QCOMPARE(intake.Router().RouterLostFlows, 0);
    intake.Take(Ipfix(107, two)); // three records lost
    QCOMPARE(intake.Router().RouterLostFlows, 3);
    QCOMPARE(intake.Up(1), 3);
}

QTEST_APPLESS_MAIN(TestTemplatedIntake)
#include "test_templated_intake.moc"
