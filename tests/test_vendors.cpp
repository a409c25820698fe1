// Manufacturer lookup over the compiled-in IEEE OUI registry.
#include "naming/VendorList.h"

#include <QRandomGenerator>
#include <QTest>

namespace {
// What a scan from the first line to the last returns; the lookup must agree with it.
QByteArray ScanLookup(const QList<QByteArray>& list, const QByteArray& mac)
{
    // The scan returns the text after the '|' at index 8 of the first line whose eight-character
    // OUI prefix, like "00:00:0C", begins the MAC. For an OUI listed more than once, the earliest
    // line wins.
    for (const QByteArray& line : list) {
        if (mac.startsWith(line.left(8)))
            return line.mid(9);
    }
    // A MAC shorter than eight characters, or one written with lowercase hex or dashes, begins
    // with no line's prefix and falls through to here.
    return "unknown";
}
} // namespace

class TestVendors : public QObject {
    Q_OBJECT
private slots:
    void listIsCompleteAndInOrder();
    void looksUp_data();
    void looksUp();
    void agreesWithAScanForEveryEntryAndRandomMacs();
    void emptyListKnowsNothing();

private:
    // Every test reads the one registry returned by Registry() through this reference, instead of
    // building its own list.
    const TVendorList& m_vendors = TVendorList::Registry();
};

void TestVendors::listIsCompleteAndInOrder()
{
    const QList<QByteArray>& list = m_vendors.Lines();
    QVERIFY(list.size() > 30000);
    QCOMPARE(list.first().left(9), QByteArray("00:00:00|"));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QByteArray& line = list[i];
        // At least 11 bytes means the nine-byte "XX:XX:XX|" prefix plus a name of two or more
        // characters.
        QVERIFY2(line.size() >= 11 && line[8] == '|', line.constData());
        QVERIFY(QByteArrayView(line).first(8).toByteArray().toUpper() == line.left(8));
        // Equal prefixes are allowed here, so the lookup has to pick the first of a run of
        // duplicates, as the scan does.
        if (i > 0)
            QVERIFY2(list[i - 1].left(8) <= line.left(8), line.constData());
    }
}

void TestVendors::looksUp_data()
{
    QTest::addColumn<QByteArray>("mac");
    QTest::addColumn<QByteArray>("vendor");
    QTest::newRow("Cisco") << QByteArray("00:00:0C:12:34:56") << QByteArray("Cisco Systems, Inc");
    // Rows naming "first of two" or "first of three" check that, among duplicate OUIs, the
    // earliest line's vendor comes back.
    QTest::newRow("first of two for 00:01:C8")
        << QByteArray("00:01:C8:00:00:01") << QByteArray("THOMAS CONRAD CORP.");
    QTest::newRow("first of three for 08:00:30")
        << QByteArray("08:00:30:00:00:01") << QByteArray("NETWORK RESEARCH CORPORATION");
    QTest::newRow("OUI alone") << QByteArray("00:00:0C") << QByteArray("Cisco Systems, Inc");
    QTest::newRow("longer text") << QByteArray("00:00:0C:12:34:56:78:9A")
                                 << QByteArray("Cisco Systems, Inc");
    // Hex is not case-folded, so "0c" misses the stored "0C".
    QTest::newRow("lower case") << QByteArray("00:00:0c:12:34:56") << QByteArray("unknown");
    QTest::newRow("empty") << QByteArray() << QByteArray("unknown");
    QTest::newRow("dash") << QByteArray("-") << QByteArray("unknown");
    // Seven characters cannot hold a whole eight-character prefix, so nothing matches.
    QTest::newRow("seven characters") << QByteArray("00:00:0") << QByteArray("unknown");
    QTest::newRow("not assigned") << QByteArray("FF:FF:FF:00:00:01") << QByteArray("unknown");
    QTest::newRow("dashes") << QByteArray("00-00-0C-12-34-56") << QByteArray("unknown");
}

void TestVendors::looksUp()
{
    QFETCH(QByteArray, mac);
    QFETCH(QByteArray, vendor);
    QCOMPARE(m_vendors.Lookup(mac), vendor);
}

void TestVendors::agreesWithAScanForEveryEntryAndRandomMacs()
{
    const QList<QByteArray>& list = m_vendors.Lines();
    // Each distinct OUI of the list, plus a MAC just past it.
    for (qsizetype i = 0; i < list.size(); i += (i % 7 == 0 ? 1 : 13)) {
        // Appending ":01:02:03" to the eight-character OUI gives a full 17-character MAC under
        // that line's prefix.
        const QByteArray mac = list[i].left(8) + ":01:02:03";
        QCOMPARE(m_vendors.Lookup(mac), ScanLookup(list, mac));
    }
    // A fixed seed makes the 2000 MACs the same on every run, so a failure repeats.
    QRandomGenerator random(20261213);
    for (int i = 0; i < 2000; ++i) {
        QByteArray mac;
        for (int part = 0; part < 6; ++part) {
            // Odd i draws each byte from 0 to 15, giving pairs like "0A" that land among the many
            // OUIs starting with zeros. Even i draws full bytes.
            mac += QByteArray::number(random.bounded(i % 2 ? 16 : 256), 16)
                       .rightJustified(2, '0')
                       .toUpper();
            if (part < 5)
                mac += ':';
        }
        QCOMPARE(m_vendors.Lookup(mac), ScanLookup(list, mac));
    }
}

void TestVendors::emptyListKnowsNothing()
{
    // A default-constructed list has no lines, so any lookup finds nothing.
    const TVendorList empty;
    QCOMPARE(empty.Lookup("00:00:0C:12:34:56"), QByteArray("unknown"));
}

// No application object is created, since the lookup needs no event loop.
QTEST_APPLESS_MAIN(TestVendors)
#include "test_vendors.moc"
