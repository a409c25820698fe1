// Addresses as the tables hold them, and their classification by the network lists.
#include "CollidingAddresses.h"
#include "Printers.h"
#include "core/Data.h"
#include "intake/SequenceTracker.h"

#include <QSet>
#include <QTest>

namespace {
// The address of a text, or none for one that is no address.
TAddress AddressOf(const QByteArray& text)
{
    // Parse yields no value for a text that is no address, and value_or turns that into the
    // default TAddress, which is the none address (IsNone, with empty Text). So every malformed
    // text in the rows below becomes none rather than failing the test.
    return TAddress::Parse(text).value_or(TAddress());
}
} // namespace

class TestAddress : public QObject {
    Q_OBJECT
private slots:
    void localAddress_data();
    void localAddress();
    void localAndIgnoredAreIndependent();
    void emptyListsMakeNothingLocal();
    void dottedAddresses_data();
    void dottedAddresses();
    void textsReadBackAsTheyAreWritten_data();
    void textsReadBackAsTheyAreWritten();
    void textsThatAreNoAddress_data();
    void textsThatAreNoAddress();
    void hashAndOrderTellAddressesApart();
    void keysMadeToCollideSpreadOverTheBuckets();
};

void TestAddress::localAddress_data()
{
    QTest::addColumn<QByteArrayList>("subnets");
    QTest::addColumn<QByteArrayList>("addresses");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("local");

    const QByteArrayList none;
    QTest::newRow("subnet two parts, host 0.5")
        << QByteArrayList{"192.168"} << none << QByteArray("192.168.0.5") << true;
    QTest::newRow("subnet two parts, host 77.1")
        << QByteArrayList{"192.168"} << none << QByteArray("192.168.77.1") << true;
    QTest::newRow("subnet is no prefix of 1680")
        << QByteArrayList{"192.168"} << none << QByteArray("192.1680.1.1") << false;
    QTest::newRow("subnet three parts")
        << QByteArrayList{"192.168.1"} << none << QByteArray("192.168.1.7") << true;
    QTest::newRow("three parts, not .10")
        << QByteArrayList{"192.168.1"} << none << QByteArray("192.168.10.7") << false;
    QTest::newRow("three parts, not .100")
        << QByteArrayList{"192.168.1"} << none << QByteArray("192.168.100.7") << false;
    // A subnet written with a final point matches nothing, not even hosts that begin with it.
    QTest::newRow("subnet with final point")
        << QByteArrayList{"192.168."} << none << QByteArray("192.168.1.7") << false;
    QTest::newRow("subnet 10") << QByteArrayList{"10"} << none << QByteArray("10.200.3.4") << true;
    // An empty entry in either list makes nothing local. It is no match-all prefix.
    QTest::newRow("empty subnet line")
        << QByteArrayList{""} << none << QByteArray("10.0.0.1") << false;
    QTest::newRow("empty address line, an address")
        << none << QByteArrayList{""} << QByteArray("10.0.0.1") << false;
    QTest::newRow("address entry with a blank")
        << none << QByteArrayList{"10.0.0.1 "} << QByteArray("10.0.0.1") << false;
    QTest::newRow("address entry exact")
        << none << QByteArrayList{"10.0.0.1"} << QByteArray("10.0.0.1") << true;
    QTest::newRow("leading zeros")
        << QByteArrayList{"192.168.1"} << none << QByteArray("192.168.001.5") << false;
    // Entries are tried in turn, and a match in any of them makes the address local.
    QTest::newRow("second entry matches")
        << QByteArrayList{"172.16", "10"} << none << QByteArray("10.1.1.1") << true;
}

void TestAddress::localAddress()
{
    QFETCH(QByteArrayList, subnets);
    QFETCH(QByteArrayList, addresses);
    QFETCH(QByteArray, address);
    QFETCH(bool, local);

    // The row's lists are given as the local pair. The expected result must hold, and nothing may
    // become ignored through them.
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = subnets, .LocalAddresses = addresses});
    QCOMPARE(daten.Lock()->IsLocalAddress(AddressOf(address)), local);
    QVERIFY(!daten.Lock()->Network().IsIgnored(AddressOf(address)));

    // The ignore test runs the same rules over its own pair of lists.
    TDaten ignoring;
    // The same lists given as the ignored pair must give the same answer from IsIgnored and leave
    // IsLocalAddress false. This shows that the two pairs are matched by the same rules but never
    // read each other's entries.
    ignoring.ReplaceNetworkLists({.IgnoredSubnets = subnets, .IgnoredAddresses = addresses});
    QCOMPARE(ignoring.Lock()->Network().IsIgnored(AddressOf(address)), local);
    QVERIFY(!ignoring.Lock()->IsLocalAddress(AddressOf(address)));
}

void TestAddress::localAndIgnoredAreIndependent()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"10.0.0.1"}, .LocalSubnets = {"10.0"}});
    const auto tables = daten.Lock();
    QVERIFY(tables->IsLocalAddress(Ip("10.0.0.1")));
    QVERIFY(tables->Network().IsIgnored(Ip("10.0.0.1")));
    QVERIFY(!tables->Network().IsUser(Ip("10.0.0.1")));
    QVERIFY(tables->IsLocalAddress(Ip("10.0.0.2")));
    QVERIFY(!tables->Network().IsIgnored(Ip("10.0.0.2")));
    QVERIFY(tables->Network().IsUser(Ip("10.0.0.2")));
}

void TestAddress::emptyListsMakeNothingLocal()
{
    // A TDaten with no lists replaced holds empty lists. The none address is among the cases, and
    // it too is neither local nor ignored.
    const TDaten daten;
    for (const TAddress& address : {Ip("10.0.0.1"), Ip("192.168.1.1"), TAddress(), Ip("1.2.3.4")}) {
        QVERIFY(!daten.Lock()->IsLocalAddress(address));
        QVERIFY(!daten.Lock()->Network().IsIgnored(address));
    }
}

void TestAddress::dottedAddresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("dotted");
    for (const char* yes : {"0.0.0.0", "10.0.0.7", "192.168.1.255", "255.255.255.255", "1.2.3.4"})
        QTest::newRow(yes) << QByteArray(yes) << true;
    // The rejected rows show what a dotted address needs: four parts, each 0 to 255 (so 334 and
    // 256 fail), no leading zero, no sign, no empty part, and nothing before or after.
    for (const char* no : {"", "10", "10.0.0", "10.0.0.", ".10.0.0.1", "10.0.0.1.", "10.1.2.3.4",
                           "10.334.156.9", "256.0.0.1", "10.0.0.01", "010.0.0.1", "10..0.1",
                           "10.0.0.1 ", "10.0.0.-1", "10.0.0.1000", "a.b.c.d", "1.2.3.4x"})
        QTest::newRow(no[0] ? no : "empty") << QByteArray(no) << false;
}

void TestAddress::dottedAddresses()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, dotted);
    QCOMPARE(IsDottedAddress(text), dotted);
}

void TestAddress::textsReadBackAsTheyAreWritten_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<bool>("v4");
    QTest::newRow("IPv4") << QByteArray("192.168.1.7") << QByteArray("192.168.1.7") << true;
    QTest::newRow("IPv4 zero") << QByteArray("0.0.0.0") << QByteArray("0.0.0.0") << true;
    QTest::newRow("IPv4-mapped") << QByteArray("::ffff:10.0.0.1") << QByteArray("10.0.0.1") << true;
    QTest::newRow("IPv6 compressed")
        << QByteArray("2001:db8:1::1c") << QByteArray("2001:db8:1::1c") << false;
    QTest::newRow("IPv6 upper case, leading zeros")
        << QByteArray("2001:0DB8:0001:0000:0000:0000:0000:001C") << QByteArray("2001:db8:1::1c")
        << false;
    QTest::newRow("the longest zero run")
        << QByteArray("2001:0:0:1:0:0:0:1") << QByteArray("2001:0:0:1::1") << false;
    QTest::newRow("the first of equal runs")
        << QByteArray("2001:db8:0:0:1:0:0:1") << QByteArray("2001:db8::1:0:0:1") << false;
    QTest::newRow("a single zero group stays")
        << QByteArray("2001:db8:0:1:1:1:1:1") << QByteArray("2001:db8:0:1:1:1:1:1") << false;
    QTest::newRow("loopback") << QByteArray("::1") << QByteArray("::1") << false;
    QTest::newRow("trailing run") << QByteArray("fe80::") << QByteArray("fe80::") << false;
    QTest::newRow("dotted tail") << QByteArray("64:ff9b::192.0.2.33")
                                 << QByteArray("64:ff9b::c000:221") << false;
    QTest::newRow("all ones") << QByteArray("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff")
                              << QByteArray("ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff") << false;
}

void TestAddress::textsReadBackAsTheyAreWritten()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    QFETCH(bool, v4);
    const std::optional<TAddress> address = TAddress::Parse(text);
    QVERIFY(address);
    QCOMPARE(address->Text(), written);
    QCOMPARE(address->IsV4(), v4);
    QCOMPARE(address->IsV6(), !v4);
    // Writing must be a fixed point: parsing the written form gives the same address. The written
    // form must also fit kTextMax, presumably a buffer bound for the text.
    QCOMPARE(TAddress::Parse(written), address);
    QVERIFY(written.size() <= TAddress::kTextMax);
}

void TestAddress::textsThatAreNoAddress_data()
{
    QTest::addColumn<QByteArray>("text");
    // The rows cover too many or too few groups, a second "::", a group over four digits, a
    // non-hex digit, surrounding blanks, prefix lengths, and a bad dotted tail.
    for (const char* no :
         {"", ":", "::", ":::", "1:2", "1::2::3", "1:2:3:4:5:6:7:8:9",
          "1:2:3:4:5:6:7:8::", "12345::1", "g::1", "1:2:3:4:5:6:7:", ":1::2", "::ffff:10.0.0.01",
          "::1.2.3", "1::2 ", " ::1", "2001:db8::/64", "10.0.0.1/24", "10.0.0.256"})
        QTest::newRow(no[0] ? no : "empty") << QByteArray(no);
}

void TestAddress::textsThatAreNoAddress()
{
    QFETCH(QByteArray, text);
    const std::optional<TAddress> address = TAddress::Parse(text);
    // "::" is the unspecified address, which no host has: the tables' "none".
    QVERIFY(!address || address->IsNone());
}

void TestAddress::hashAndOrderTellAddressesApart()
{
    const TAddress v4 = Ip("10.0.0.1");
    const TAddress v6 = Ip("2001:db8::1");
    QCOMPARE(v4, TAddress::V4(0x0A000001));
    QVERIFY(v4 != v6);
    QVERIFY(qHash(v4) != qHash(v6));
    QVERIFY(qHash(Ip("2001:db8::1")) != qHash(Ip("2001:db9::1")));
    QVERIFY(Ip("10.0.0.1") < Ip("10.0.0.2"));
    QVERIFY(Ip("10.0.0.255") < Ip("10.0.1.0"));
    QCOMPARE(Ip("2001:db8:1:2:3:4:5:6").Prefix(64), Ip("2001:db8:1:2::"));
    QCOMPARE(Ip("192.168.1.77").Prefix(96 + 24), Ip("192.168.1.0"));
    QVERIFY(TAddress().IsNone() && !TAddress().IsV4() && !TAddress().IsV6());
    QCOMPARE(TAddress().Text(), QByteArray());
}

// Addresses that all share one bucket of an unkeyed hash, whatever its seed, spread over the
// buckets of the tables' hash as random ones do, and its buckets change with the seed.
void TestAddress::keysMadeToCollideSpreadOverTheBuckets()
{
    // kBuckets is a power of two, so masking with kBuckets - 1 (0xFFF) takes the low 12 bits as
    // the bucket index.
    constexpr size_t kBuckets = 4096;
    const std::vector<TAddress> keys = Colliding::Addresses(0x20010db800000000ULL, int(kBuckets));
    // The second seed does not fit in 32 bits, so the high half of the seed is exercised too.
    for (const size_t seed : {size_t(0x1234), size_t(0x9876543210ULL)}) {
        QSet<size_t> unkeyed, keyed;
        for (const TAddress& key : keys) {
            unkeyed << (Colliding::UnkeyedHash(key, seed) & (kBuckets - 1));
            keyed << (qHash(key, seed) & (kBuckets - 1));
        }
        // Whatever the seed, every key lands in one single bucket of the unkeyed hash.
        QCOMPARE(unkeyed.size(), 1);
        // Random keys fill about 1 - 1/e of the buckets: 2,589 of 4,096.
        QVERIFY2(keyed.size() > 2400, qPrintable(QString::number(keyed.size())));
    }
    // The same key must hash differently under two seeds, so that buckets move with the seed.
    QVERIFY(qHash(keys[0], 1) != qHash(keys[0], 2));
    // Exporter streams of one address whose source ids differ in high bits only.
    QSet<size_t> streams;
    // k << 20 places k in bits 20 to 31 (k = 1 gives 0x100000), so the low 12 bits of the ids
    // never differ. The keyed hash must still carry these high bits down into the bucket index.
    for (quint32 k = 0; k < kBuckets; ++k)
        streams << (qHash(TStreamKey{keys[0], k << 20, 9}, 0x1234) & (kBuckets - 1));
    QVERIFY2(streams.size() > 2400, qPrintable(QString::number(streams.size())));
}

// The test needs no event loop or application object, so the main creates none.
QTEST_APPLESS_MAIN(TestAddress)
#include "test_address.moc"
