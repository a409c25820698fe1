// Address classification: the textual subnet and address rules.
#include "core/Data.h"

#include <QTest>

class TestAddress : public QObject {
    Q_OBJECT
private slots:
    void localAddress_data();
    void localAddress();
    void localAndIgnoredAreIndependent();
    void emptyListsMakeNothingLocal();
    void dottedAddresses_data();
    void dottedAddresses();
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
    QTest::newRow("subnet with final point")
        << QByteArrayList{"192.168."} << none << QByteArray("192.168.1.7") << false;
    QTest::newRow("subnet 10") << QByteArrayList{"10"} << none << QByteArray("10.200.3.4") << true;
    QTest::newRow("empty subnet line")
        << QByteArrayList{""} << none << QByteArray("10.0.0.1") << false;
    QTest::newRow("empty address line, empty text")
        << none << QByteArrayList{""} << QByteArray("") << true;
    QTest::newRow("empty address line, an address")
        << none << QByteArrayList{""} << QByteArray("10.0.0.1") << false;
    QTest::newRow("address entry with a blank")
        << none << QByteArrayList{"10.0.0.1 "} << QByteArray("10.0.0.1") << false;
    QTest::newRow("address entry exact")
        << none << QByteArrayList{"10.0.0.1"} << QByteArray("10.0.0.1") << true;
    QTest::newRow("leading zeros")
        << QByteArrayList{"192.168.1"} << none << QByteArray("192.168.001.5") << false;
    QTest::newRow("second entry matches")
        << QByteArrayList{"172.16", "10"} << none << QByteArray("10.1.1.1") << true;
}

void TestAddress::localAddress()
{
    QFETCH(QByteArrayList, subnets);
    QFETCH(QByteArrayList, addresses);
    QFETCH(QByteArray, address);
    QFETCH(bool, local);

    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = subnets, .LocalAddresses = addresses});
    QCOMPARE(daten.Lock()->IsLocalAddress(address), local);
    QVERIFY(!daten.Lock()->IsIgnoredAddress(address));

    // The ignore test runs the same rules over its own pair of lists.
    TDaten ignoring;
    ignoring.ReplaceNetworkLists({.IgnoredSubnets = subnets, .IgnoredAddresses = addresses});
    QCOMPARE(ignoring.Lock()->IsIgnoredAddress(address), local);
    QVERIFY(!ignoring.Lock()->IsLocalAddress(address));
}

void TestAddress::localAndIgnoredAreIndependent()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"10.0.0.1"}, .LocalSubnets = {"10.0"}});
    QVERIFY(daten.Lock()->IsLocalAddress("10.0.0.1"));
    QVERIFY(daten.Lock()->IsIgnoredAddress("10.0.0.1"));
    QVERIFY(daten.Lock()->IsLocalAddress("10.0.0.2"));
    QVERIFY(!daten.Lock()->IsIgnoredAddress("10.0.0.2"));
}

void TestAddress::emptyListsMakeNothingLocal()
{
    const TDaten daten;
    for (const char* address : {"10.0.0.1", "192.168.1.1", "", "1.2.3.4"}) {
        QVERIFY(!daten.Lock()->IsLocalAddress(address));
        QVERIFY(!daten.Lock()->IsIgnoredAddress(address));
    }
}

void TestAddress::dottedAddresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("dotted");
    for (const char* yes : {"0.0.0.0", "10.0.0.7", "192.168.1.255", "255.255.255.255", "1.2.3.4"})
        QTest::newRow(yes) << QByteArray(yes) << true;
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

QTEST_APPLESS_MAIN(TestAddress)
#include "test_address.moc"
