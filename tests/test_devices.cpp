// A host is one device: station reports tie IPv6 addresses to it by its MAC, a device seen
// by IPv6 alone gets a row of its own, addresses rotate at the bound and go after a day, an
// address reported under another MAC moves; IPv6 flows count to the device, local prefixes
// are written in CIDR form; the file keeps the addresses where older releases do not look.
#include "FlowDatagrams.h"
#include "Printers.h"
#include "TestClock.h"
#include "core/Config.h"
#include "core/Data.h"
#include "intake/FlowIntake.h"
#include "intake/StationIntake.h"

#include <QTemporaryDir>
#include <QTest>

namespace {
const TAddress kRouter = Ip("192.168.1.1");
const QByteArray kLaptop = "02:00:00:00:00:1C";
const QByteArray kPhone = "02:00:00:00:00:2D";

struct Network {
    explicit Network(TestClock& clock)
        : daten(clock.Source())
    {
        daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    }
    // An address report of the station reporter, as it sends one.
    void Report(const QByteArray& ip, const QByteArray& mac)
    {
        HandleStationDatagram(daten, "addr " + ip + " - - " + mac + " - \"br-lan\"", kRouter,
                              count);
    }
    int Find(const char* ip) { return daten.Lock()->FindHost(Ip(ip)); }
    THostRow Host(int row) { return daten.Lock()->Hosts().value(row); }
    QByteArrayList Ipv6Of(int row)
    {
        QByteArrayList addresses;
        for (const THostIpv6& tied : Host(row).HostIpv6)
            addresses << tied.Address.Text();
        return addresses;
    }

    TDaten daten;
    qint32 count = 0;
};

// A v9 datagram of IPv6 records (template 260: addresses, bytes) from kRouter.
QByteArray Ipv6Flows(quint32 sequence, const QList<std::pair<const char*, const char*>>& flows,
                     quint32 bytes)
{
    QByteArray out;
    const auto u16 = [&](quint16 v) { Put16(out, v); };
    const auto u32 = [&](quint32 v) { Put32(out, v); };
    const auto v6 = [&](const char* text) {
        const TAddress address = Ip(text);
        for (const quint64 half : {address.High(), address.Low()}) {
            u32(quint32(half >> 32));
            u32(quint32(half));
        }
    };
    u16(9);
    u16(quint16(1 + flows.size()));
    u32(1000);
    u32(1700000000);
    u32(sequence);
    u32(0);
    u16(0); // the template
    u16(4 + 4 + 3 * 4);
    u16(260);
    u16(3);
    for (const quint16 field : {27, 16, 28, 16, 1, 4})
        u16(field);
    u16(260); // its records
    u16(quint16(4 + flows.size() * 36));
    for (const auto& [src, dst] : flows) {
        v6(src);
        v6(dst);
        u32(bytes);
    }
    return out;
}
} // namespace

class TestDevices : public QObject {
    Q_OBJECT
private slots:
    void ipv6AddressJoinsTheDeviceWithItsMac();
    void deviceSeenByIpv6AloneGetsARowAndKeepsItWhenIpv4Comes();
    void temporaryAddressesRotateAtTheBound();
    void addressReportedUnderAnotherMacMoves();
    void addressesNotReportedForADayGo();
    void addressesThatFindNoDeviceMakeNoRow_data();
    void addressesThatFindNoDeviceMakeNoRow();
    void reportedIpv6MustBeOfTheLocalNetwork_data();
    void reportedIpv6MustBeOfTheLocalNetwork();
    void deviceMovingToANewIpv4AddressTakesItsIpv6Along();
    void ipv6FlowsCountToTheDevice();
    void cidrPrefixesAndIpv6EntriesInTheLists_data();
    void cidrPrefixesAndIpv6EntriesInTheLists();
    void fileKeepsTheAddressesAfterItsEndLine();
};

void TestDevices::ipv6AddressJoinsTheDeviceWithItsMac()
{
    TestClock clock(QTime(9, 0));
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    clock.Set(QTime(9, 30));
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::abcd:1c", kLaptop);
    QCOMPARE(net.daten.Lock()->HostCount(), 1);
    QCOMPARE(net.Find("2001:db8:1::1c"), 0);
    QCOMPARE(net.Find("2001:db8:1::abcd:1c"), 0);
    QCOMPARE(net.Host(0).HostIp, Ip("192.168.1.28"));
    QCOMPARE(net.Ipv6Of(0), (QByteArrayList{"2001:db8:1::1c", "2001:db8:1::abcd:1c"}));
    QCOMPARE(net.Host(0).HostLastSeen, DayFraction(QTime(9, 30))); // the report confirmed it
    QVERIFY(net.daten.Lock()->IsLocalAddress(Ip("2001:db8:1::1c")));
    QVERIFY(!net.daten.Lock()->IsLocalAddress(Ip("2001:db8:1::99")));
}

void TestDevices::deviceSeenByIpv6AloneGetsARowAndKeepsItWhenIpv4Comes()
{
    TestClock clock;
    Network net(clock);
    net.Report("2001:db8:1::2d", kPhone);
    net.Report("2001:db8:1::2e", kPhone);
    QCOMPARE(net.daten.Lock()->HostCount(), 1);
    QCOMPARE(net.Host(0).HostIp, Ip("2001:db8:1::2d")); // its first IPv6 address
    net.daten.Lock()->HostRowAt(0).HostDownBytes = 5000;
    net.daten.Lock()->HostRowAt(0).HostName = "phone";

    net.Report("192.168.1.45", kPhone); // now with IPv4 too: the same device
    QCOMPARE(net.daten.Lock()->HostCount(), 1);
    const THostRow phone = net.Host(0);
    QCOMPARE(phone.HostIp, Ip("192.168.1.45"));
    QCOMPARE(phone.HostDownBytes, 5000);
    QCOMPARE(phone.HostName, QByteArray("phone"));
    QCOMPARE(net.Find("2001:db8:1::2d"), 0);
    QCOMPARE(net.Find("2001:db8:1::2e"), 0);
    QCOMPARE(net.Find("192.168.1.45"), 0);
}

void TestDevices::temporaryAddressesRotateAtTheBound()
{
    TestClock clock(QTime(0, 0));
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    const int reports = TTables::kIpv6PerHost + 4;
    for (int n = 1; n <= reports; ++n) {
        clock.AddSecs(60);
        net.Report("2001:db8:1::" + QByteArray::number(n, 16), kLaptop);
    }
    QCOMPARE(net.Host(0).HostIpv6.size(), TTables::kIpv6PerHost);
    for (int n = 1; n <= 4; ++n) // the four reported longest ago went
        QCOMPARE(net.daten.Lock()->FindHost(
                     Ip(("2001:db8:1::" + QByteArray::number(n, 16)).constData())),
                 -1);
    QCOMPARE(net.Find("2001:db8:1::5"), 0);
    // A report again of the oldest kept makes it the newest: the next to go is the one after it.
    net.Report("2001:db8:1::5", kLaptop);
    net.Report("2001:db8:1::99", kLaptop);
    QCOMPARE(net.Find("2001:db8:1::5"), 0);
    QCOMPARE(net.Find("2001:db8:1::6"), -1);
    QVERIFY(TTables::kIpv6PerHost >= 8);
}

void TestDevices::addressReportedUnderAnotherMacMoves()
{
    TestClock clock;
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::77", kLaptop);
    net.Report("192.168.1.45", kPhone);
    net.Report("2001:db8:1::77", kPhone); // the address is the phone's now
    QCOMPARE(net.Find("2001:db8:1::77"), 1);
    QCOMPARE(net.Ipv6Of(0), QByteArrayList{"2001:db8:1::1c"});
    QCOMPARE(net.Ipv6Of(1), QByteArrayList{"2001:db8:1::77"});

    // A device known by IPv6 alone whose only address moves away goes, as a host whose IPv4
    // address changed hands does.
    net.Report("2001:db8:1::aa", "02:00:00:00:00:AA");
    QCOMPARE(net.daten.Lock()->HostCount(), 3);
    net.Report("2001:db8:1::aa", kPhone);
    QCOMPARE(net.daten.Lock()->HostCount(), 2);
    QCOMPARE(net.Find("2001:db8:1::aa"), 1);
}

void TestDevices::addressesNotReportedForADayGo()
{
    TestClock clock(QTime(8, 0));
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::aa", "02:00:00:00:00:AA"); // known by IPv6 alone
    net.Report("2001:db8:1::ab", "02:00:00:00:00:AA");
    clock.AddDays(1);
    net.Report("2001:db8:1::ab", "02:00:00:00:00:AA"); // still reported
    net.daten.Lock()->ForgetStaleIpv6();
    QCOMPARE(net.Find("2001:db8:1::1c"), 0); // a day, not more: still there
    clock.AddSecs(1);
    net.daten.Lock()->ForgetStaleIpv6();
    QCOMPARE(net.Find("2001:db8:1::1c"), -1);
    QVERIFY(net.Host(0).HostIpv6.isEmpty());
    // The address a device is known by stays with it; the one reported since stays too.
    QCOMPARE(net.Find("2001:db8:1::aa"), 1);
    QCOMPARE(net.Find("2001:db8:1::ab"), 1);
}

void TestDevices::addressesThatFindNoDeviceMakeNoRow_data()
{
    QTest::addColumn<QByteArray>("address");
    for (const char* address : {"fe80::1e2a:3bff:fe4c:5d6e", "febf::1", "ff02::1", "::1",
                                "::", "192.168.2.7", "2001:db8:1::1c/64", "2001:db8::1::2"})
        QTest::newRow(address) << QByteArray(address);
}

void TestDevices::addressesThatFindNoDeviceMakeNoRow()
{
    QFETCH(QByteArray, address);
    TestClock clock;
    Network net(clock);
    net.Report(address, kLaptop);
    QCOMPARE(net.daten.Lock()->HostCount(), 0);
}

void TestDevices::reportedIpv6MustBeOfTheLocalNetwork_data()
{
    QTest::addColumn<QByteArray>("prefix"); // an IPv6 prefix among the local subnets, or none
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("taken");
    const struct {
        const char* Prefix;
        const char* Address;
        bool Taken;
    } cases[] = {
        {"", "2001:db8:1::5", true},
        {"", "fd12:3456::5", true},      // unique local: the network's own
        {"", "::10.0.0.1", false},       // IPv4-compatible
        {"", "64:ff9b::a00:1", false},   // NAT64
        {"", "64:ff9b::1:a00:1", true},  // beside NAT64's /96
        {"", "2002:c000:204::1", false}, // 6to4
        {"", "fec0::1", false},          // site-local
        {"", "fe80::1", false},          // link-local
        {"2001:db8:1::/64", "2001:db8:1::5", true},
        {"2001:db8:1::/64", "2001:db8:2::5", false},
        {"2001:db8:1::/64", "2606:4700:4700::1111", false}, // a public resolver
        {"2001:db8:1::/64", "fd12:3456::5", false},
    };
    for (const auto& c : cases)
        QTest::addRow("%s in %s", c.Address, *c.Prefix ? c.Prefix : "no prefix")
            << QByteArray(c.Prefix) << QByteArray(c.Address) << c.Taken;
}

void TestDevices::reportedIpv6MustBeOfTheLocalNetwork()
{
    QFETCH(QByteArray, prefix);
    QFETCH(QByteArray, address);
    QFETCH(bool, taken);
    TestClock clock;
    Network net(clock);
    QByteArrayList subnets{"192.168.1"};
    if (!prefix.isEmpty())
        subnets << prefix;
    net.daten.ReplaceNetworkLists({.LocalSubnets = subnets});
    net.Report("192.168.1.28", kLaptop);
    net.Report(address, kLaptop);
    net.Report(address, kPhone); // and as a device of its own
    QCOMPARE(net.Find(address.constData()) >= 0, taken);
    QCOMPARE(net.daten.Lock()->HostCount(), taken ? 2 : 1);
}

void TestDevices::deviceMovingToANewIpv4AddressTakesItsIpv6Along()
{
    TestClock clock;
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::77", kLaptop);
    net.Report("192.168.1.45", kPhone);
    net.Report("192.168.1.29", kLaptop); // a new lease
    QCOMPARE(net.Find("192.168.1.29"), 2);
    QCOMPARE(net.Ipv6Of(2), (QByteArrayList{"2001:db8:1::1c", "2001:db8:1::77"}));
    QVERIFY(net.Ipv6Of(0).isEmpty());
    QCOMPARE(net.Find("2001:db8:1::77"), 2);
    // Reported again, and a new one: they stay with the device's row.
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::99", kLaptop);
    QCOMPARE(net.Find("2001:db8:1::1c"), 2);
    QCOMPARE(net.Find("2001:db8:1::99"), 2);
    QVERIFY(net.Ipv6Of(0).isEmpty());
    // Its IPv6 flows count to the new row.
    TFlowIntake intake(net.daten);
    intake.HandleDatagram(Ipv6Flows(1, {{"2001:db8:1::77", "2606:4700::1"}}, 500), kRouter);
    QCOMPARE(net.Host(2).HostUpBytes, 500);
    QCOMPARE(net.Host(0).HostUpBytes, 0);
}

void TestDevices::ipv6FlowsCountToTheDevice()
{
    TestClock clock;
    Network net(clock);
    net.daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1", "2001:db8:1::/64"}});
    net.Report("192.168.1.28", kLaptop);
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::abcd:1c", kLaptop);
    TFlowIntake intake(net.daten);
    intake.HandleDatagram(
        FlowDatagram(1, 2,
                     {FlowRecord{Ip(192, 168, 1, 28), Ip(8, 8, 8, 8), 1, 2, 100},
                      FlowRecord{Ip(8, 8, 8, 8), Ip(192, 168, 1, 28), 2, 1, 1000}}),
        Ip("192.168.1.2"));
    intake.HandleDatagram(Ipv6Flows(1,
                                    {{"2001:db8:1::1c", "2a00:1450::5"},
                                     {"2a00:1450::5", "2001:db8:1::abcd:1c"},
                                     {"2a00:1450::5", "2001:db8:1::99"}}, // local, no device
                                    10000),
                          Ip("192.168.1.3"));
    const THostRow laptop = net.Host(0);
    QCOMPARE(laptop.HostUpBytes, 100 + 10000);
    QCOMPARE(laptop.HostDownBytes, 1000 + 10000);
    QCOMPARE(laptop.HostCurrentDownBytes, 1000 + 10000);
    const auto tables = net.daten.Lock();
    QCOMPARE(tables->Routers()[1].RouterUpBytes, 10000);
    QCOMPARE(tables->Routers()[1].RouterDownBytes, 20000); // the prefix makes ::99 local
    QCOMPARE(tables->FlowLogRecord(TTables::kFlowLogRows - 1)->DstAddr, Ip("2001:db8:1::99"));
}

void TestDevices::cidrPrefixesAndIpv6EntriesInTheLists_data()
{
    QTest::addColumn<QByteArrayList>("subnets");
    QTest::addColumn<QByteArrayList>("addresses");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<bool>("listed");
    const QByteArrayList none;
    QTest::newRow("inside /64") << QByteArrayList{"2001:db8:1::/64"} << none
                                << QByteArray("2001:db8:1::ffff:1") << true;
    QTest::newRow("outside /64") << QByteArrayList{"2001:db8:1::/64"} << none
                                 << QByteArray("2001:db8:2::1") << false;
    QTest::newRow("/56 with host bits")
        << QByteArrayList{"2001:db8:1:17::1/56"} << none << QByteArray("2001:db8:1:ff::1") << true;
    QTest::newRow("IPv4 in CIDR form")
        << QByteArrayList{"192.168.4.0/22"} << none << QByteArray("192.168.7.200") << true;
    QTest::newRow("IPv4 /22, just outside")
        << QByteArrayList{"192.168.4.0/22"} << none << QByteArray("192.168.8.1") << false;
    QTest::newRow("an IPv6 prefix takes no IPv4")
        << QByteArrayList{"::/0"} << none << QByteArray("10.0.0.1") << false;
    QTest::newRow("/129 names nothing")
        << QByteArrayList{"2001:db8::/129"} << none << QByteArray("2001:db8::1") << false;
    QTest::newRow("/33 of IPv4 names nothing")
        << QByteArrayList{"10.0.0.0/33"} << none << QByteArray("10.0.0.0") << false;
    QTest::newRow("IPv6 address entry")
        << none << QByteArrayList{"2001:DB8::0001"} << QByteArray("2001:db8::1") << true;
}

void TestDevices::cidrPrefixesAndIpv6EntriesInTheLists()
{
    QFETCH(QByteArrayList, subnets);
    QFETCH(QByteArrayList, addresses);
    QFETCH(QByteArray, address);
    QFETCH(bool, listed);
    const TNetworkMatch local(TNetworkLists{.LocalSubnets = subnets, .LocalAddresses = addresses});
    QCOMPARE(local.IsLocal(Ip(address.constData())), listed);
    const TNetworkMatch ignored(
        TNetworkLists{.IgnoredSubnets = subnets, .IgnoredAddresses = addresses});
    QCOMPARE(ignored.IsIgnored(Ip(address.constData())), listed);
}

void TestDevices::fileKeepsTheAddressesAfterItsEndLine()
{
    TestClock clock;
    Network net(clock);
    net.Report("192.168.1.28", kLaptop);
    net.Report("2001:db8:1::1c", kLaptop);
    net.Report("2001:db8:1::2d", kPhone); // known by IPv6 alone
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvik.cfg"));
    QVERIFY(net.daten.SaveConfig(path));

    // Older releases read up to the end line: there the file is laid out as they know it,
    // the phone's address is text in its HostIp line; the tied addresses come after it.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArrayList lines = SplitConfigLines(PlainConfigText(file.readAll()));
    file.close();
    const qsizetype end = lines.indexOf("Ende Config File");
    QCOMPARE(lines[8], QByteArray("2"));
    QCOMPARE(lines[10], QByteArray("192.168.1.28"));
    QCOMPARE(lines[17], QByteArray("2001:db8:1::2d"));
    const QByteArray stamp =
        QByteArray::number(QDateTime(QDate(2026, 6, 15), QTime(12, 0)).toSecsSinceEpoch());
    QCOMPARE(lines.mid(end + 1), (QByteArrayList{"HostIpv6=0,2001:db8:1::1c," + stamp,
                                                 "HostIpv6=1,2001:db8:1::2d," + stamp}));

    TDaten loaded(clock.Source());
    QCOMPARE(loaded.LoadConfig(path).Outcome, TReadOutcome::Read);
    QCOMPARE(loaded.Lock()->FindHost(Ip("2001:db8:1::1c")), 0);
    QCOMPARE(loaded.Lock()->FindHost(Ip("2001:db8:1::2d")), 1);
    QCOMPARE(loaded.Lock()->Hosts()[0].HostIpv6, net.Host(0).HostIpv6);
    // Lines that name no row, no IPv6 address or another host's address change nothing.
    QByteArrayList odd = lines;
    odd << "HostIpv6=7,2001:db8:1::7,1"
        << "HostIpv6=0,10.0.0.1,1"
        << "HostIpv6=0,2001:db8:1::2d,1"
        << "HostIpv6=x";
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(ConfigFileBytes(odd.join('\n')));
    file.close();
    TDaten again(clock.Source());
    QCOMPARE(again.LoadConfig(path).Outcome, TReadOutcome::Read);
    QCOMPARE(again.Lock()->Hosts()[0].HostIpv6, net.Host(0).HostIpv6);
    QCOMPARE(again.Lock()->FindHost(Ip("2001:db8:1::2d")), 1);
}

QTEST_APPLESS_MAIN(TestDevices)
#include "test_devices.moc"
