// The values of one refresh tick, computed from the tables at a chosen time of day.
#include "Printers.h"
#include "core/Clock.h"
#include "core/Presence.h"
#include "present/Refresh.h"

#include <QTest>

namespace {
// Default moment for the ticks and for the ages of the rows the helpers add.
const QTime kNoon(12, 0);

// The day fraction of a moment so many age units (1.152 s) before t.
double UnitsBefore(QTime t, double units)
{
    // A day of 86400 s divided by 75000 gives 1.152 s per age unit. For example, 120 units is 120
    // / 75000 = 0.0016 of a day, which is 138.24 s.
    return DayFraction(t) - units / 75000.0;
}

// Adds a host seen and last counted so many age units ago; returns its row.
int AddHost(TDaten& daten, const char* ip, double seenUnitsAgo, double trafficUnitsAgo,
            QTime now = kNoon)
{
    // The lock is held for the whole helper, so adding the row and setting its times happen
    // together.
    const auto tables = daten.Lock();
    tables->AddHostRow(Ip(ip), "00:00:0C:12:34:56", "eth0");
    // The row just added is the last one.
    const int row = tables->HostCount() - 1;
    THostRow& h = tables->HostRowAt(row);
    h.HostLastSeen = UnitsBefore(now, seenUnitsAgo);
    h.HostLastTraffic = UnitsBefore(now, trafficUnitsAgo);
    return row;
}

// Adds a client last reported so many age units ago; returns its row.
int AddClient(TDaten& daten, const QByteArray& mac, const QByteArray& rssi, double unitsAgo,
              QTime now = kNoon)
{
    const auto tables = daten.Lock();
    // The client table is copied, extended and written back as a whole through ReplaceClientTable.
    QList<TClientRow> clients = tables->Clients();
    clients.append(TClientRow{rssi, mac, UnitsBefore(now, unitsAgo), Ip("10.0.0.1"), "", ""});
    tables->ReplaceClientTable(clients);
    return int(clients.size() - 1);
}

// One refresh with no widgets: ComputeRefresh reads the tables, the vendor registry and the
// options at the day fraction of now.
RefreshView Tick(const TDaten& daten, const ViewOptions& options = {}, QTime now = kNoon)
{
    return ComputeRefresh(daten, TVendorList::Registry(), options, DayFraction(now));
}

// Makes 10.0.x.x addresses local, so hosts there count as users.
void MakeLocal(TDaten& daten)
{
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
}
} // namespace

class TestRefresh : public QObject {
    Q_OBJECT
private slots:
    void emptyTables();
    void oneRouter();
    void stationReportKeepsAHostOnline_data();
    void stationReportKeepsAHostOnline();
    void hostColoursFollowTrafficAge_data();
    void hostColoursFollowTrafficAge();
    void intervalCountersAsKilobytes_data();
    void intervalCountersAsKilobytes();
    void hostsOutsideOrIgnoredAreCountedNotShown();
    void dualStackDeviceIsOneRow();
    void midnightMakesStoredTimesOld();
    void hostReadFromTheFileIsOnlineOnlyJustAfterMidnight();
    void rssiBands_data();
    void rssiBands();
    void rssiThatIsNotANumberIsListedWithAnError();
    void wdsIconWhileTheClientIsFresh();
    void clientShowsNameMacOrManufacturer();
    void hostMacOrManufacturer();
    void presenceAtItsEdges_data();
    void presenceAtItsEdges();
    void refreshLeavesTheTablesAsTheyWere();
};

// Empty tables still give formatted zero totals and counts, and no error text.
void TestRefresh::emptyTables()
{
    const TDaten daten;
    const RefreshView view = Tick(daten);
    QVERIFY(view.Routers.Rows.empty());
    QVERIFY(view.Routers.Bars.empty());
    QCOMPARE(view.Routers.Totals, QStringLiteral("Upload = 0.000 MB Download = 0.000 MB"));
    QCOMPARE(view.Routers.Count, QStringLiteral("0 routers"));
    QCOMPARE(view.Hosts.Count, QStringLiteral("0/0 User"));
    QCOMPARE(view.Clients.Count, QStringLiteral("0/0"));
    QCOMPARE(view.Error, QString());
}

// Fields in order: address, flow sequence 5000, last time, download 5500000, upload 1572864, 5030
// counted, loss 7, no sub-agents, no drops.
void TestRefresh::oneRouter()
{
    TDaten daten;
    const TRouterRow router{
        Ip("192.168.1.1"), 5000, QTime(12, 0, 1), 5500000, 1572864, 5030, 7, {}, 0};
    daten.Lock()->AddRouterRow(router);
    const RefreshView view = Tick(daten);
    QCOMPARE(view.Routers.Rows.size(), size_t(1));
    const auto& row = view.Routers.Rows[0];
    QCOMPARE(row[RouterColumn::Ip], QStringLiteral("192.168.1.1"));
    QCOMPARE(row[RouterColumn::FlowSeq], QStringLiteral("5000"));
    QCOMPARE(row[RouterColumn::LastTime], QStringLiteral("12:00:01"));
    QCOMPARE(row[RouterColumn::Counted], QStringLiteral("5030"));
    // 1572864 / 1048576 = 1.500 exactly.
    QCOMPARE(row[RouterColumn::Up], QStringLiteral("1.500 MB"));
    // 5500000 / 1048576 = 5.2452…, shown to three places.
    QCOMPARE(row[RouterColumn::Down], QStringLiteral("5.245 MB"));
    QCOMPARE(row[RouterColumn::Loss], QStringLiteral("7"));
    QCOMPARE(view.Routers.Bars.size(), size_t(2));
    QCOMPARE(view.Routers.Bars[0].Value, 1572864.0);
    QCOMPARE(view.Routers.Bars[0].Label, QStringLiteral("192.168.1.1"));
    QCOMPARE(view.Routers.Bars[0].Colour, Colours::Blue);

    // An sFlow agent lists its sub-agents once it has more than one, and its drops.
    TRouterRow agent{Ip("192.0.2.9"), 7, QTime(12, 0, 2), 0, 0, 8, 3, {0}, 12};
    // A single sub-agent leaves the address column plain.
    QCOMPARE(RouterRowTexts(agent)[RouterColumn::Ip], QStringLiteral("192.0.2.9"));
    agent.RouterSubAgents = {0, 1};
    QCOMPARE(RouterRowTexts(agent)[RouterColumn::Ip],
             QStringLiteral("192.0.2.9 (sub-agents 0, 1)"));
    // The loss is followed by the agent's 12 drops in brackets; with no drops, as for the router
    // above, the loss stands alone.
    QCOMPARE(RouterRowTexts(agent)[RouterColumn::Loss], QStringLiteral("3 (12)"));
    QCOMPARE(view.Routers.Bars[1].Value, 5500000.0);
    QCOMPARE(view.Routers.Bars[1].Label, QStringLiteral("5.00"));
    QCOMPARE(view.Routers.Bars[1].Colour, Colours::Green);
    QCOMPARE(view.Routers.Totals, QStringLiteral("Upload = 1.500 MB Download = 5.245 MB"));
    QCOMPARE(view.Routers.Count, QStringLiteral("1 routers"));
}

// A host counts as online while it was seen under 120 age units ago (138.24 s). Rows 100 and 119
// are inside that limit; row 130 is past it.
void TestRefresh::stationReportKeepsAHostOnline_data()
{
    QTest::addColumn<double>("seenUnitsAgo");
    QTest::addColumn<bool>("online");
    QTest::newRow("100 units") << 100.0 << true;
    QTest::newRow("119 units") << 119.0 << true;
    QTest::newRow("130 units") << 130.0 << false;
}

void TestRefresh::stationReportKeepsAHostOnline()
{
    QFETCH(double, seenUnitsAgo);
    QFETCH(bool, online);
    TDaten daten;
    MakeLocal(daten);
    // 3125 × 1.152 s = 3600 s.
    AddHost(daten, "10.0.0.7", seenUnitsAgo, 3125); // traffic an hour old
    // Default options list only online hosts, so the row count follows the presence rule.
    const RefreshView shownOnline = Tick(daten);
    QCOMPARE(shownOnline.Hosts.Rows.size(), size_t(online ? 1 : 0));
    ViewOptions all;
    all.OnlyOnlineUsers = false;
    const RefreshView shownAll = Tick(daten, all);
    QCOMPARE(shownAll.Hosts.Rows.size(), size_t(1));
    const HostView& host = shownAll.Hosts.Rows[0];
    QCOMPARE(host.Online, online);
    // Presence depends on the last sighting, but the colours depend on the last traffic. Traffic
    // an hour old gives the plain grid background and black text even when the host is online.
    QCOMPARE(host.Background, Colours::Grid);
    QCOMPARE(host.TrafficColour, Colours::Black);
    QCOMPARE(shownAll.Hosts.Count, QStringLiteral("1/1 User"));
}

// The backgrounds step through bands named below 10, 30, 60 and 600 units of traffic age. At 700
// units, or at a negative age, the colours drop to the plain grid and black.
void TestRefresh::hostColoursFollowTrafficAge_data()
{
    QTest::addColumn<double>("trafficUnitsAgo");
    QTest::addColumn<Rgb>("background");
    QTest::addColumn<Rgb>("traffic");
    QTest::newRow("5") << 5.0 << Colours::FreshBelow10 << Colours::Blue;
    QTest::newRow("15") << 15.0 << Colours::FreshBelow30 << Colours::Blue;
    QTest::newRow("45") << 45.0 << Colours::FreshBelow60 << Colours::Blue;
    QTest::newRow("100") << 100.0 << Colours::FreshBelow600 << Colours::Blue;
    QTest::newRow("700") << 700.0 << Colours::Grid << Colours::Black;
    QTest::newRow("in the future") << -5.0 << Colours::Grid << Colours::Black;
}

void TestRefresh::hostColoursFollowTrafficAge()
{
    QFETCH(double, trafficUnitsAgo);
    QFETCH(Rgb, background);
    QFETCH(Rgb, traffic);
    TDaten daten;
    MakeLocal(daten);
    AddHost(daten, "10.0.0.7", 1, trafficUnitsAgo);
    const RefreshView view = Tick(daten);
    QCOMPARE(view.Hosts.Rows.at(0).Background, background);
    QCOMPARE(view.Hosts.Rows.at(0).TrafficColour, traffic);
    ViewOptions blackAndWhite;
    blackAndWhite.BlackAndWhite = true;
    // Black-and-white mode gives every host a silver background whatever its age, but keeps the
    // traffic colour.
    const RefreshView silver = Tick(daten, blackAndWhite);
    QCOMPARE(silver.Hosts.Rows.at(0).Background, Colours::Silver);
    QCOMPARE(silver.Hosts.Rows.at(0).TrafficColour, traffic);
}

// Interval counters are shown in kB of 1024 bytes. Zero leaves the cell empty. A count of 1 gives
// 1 / 1024 ≈ 0.000977, rounded to 0.001, and 1536 / 1024 = 1.500.
void TestRefresh::intervalCountersAsKilobytes_data()
{
    QTest::addColumn<qint64>("counter");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << QString();
    QTest::newRow("1") << qint64(1) << QStringLiteral("0.001 kB");
    QTest::newRow("1536") << qint64(1536) << QStringLiteral("1.500 kB");
}

void TestRefresh::intervalCountersAsKilobytes()
{
    QFETCH(qint64, counter);
    QFETCH(QString, text);
    TDaten daten;
    MakeLocal(daten);
    {
        const int row = AddHost(daten, "10.0.0.7", 1, 1);
        const auto tables = daten.Lock();
        THostRow& h = tables->HostRowAt(row);
        h.HostCurrentUpBytes = counter;
        h.HostCurrentDownBytes = counter;
        // The totals are set apart from the interval counters, so the Ul and Dl columns are
        // checked in MB alongside them.
        h.HostUpBytes = 1572864;
    }
    const RefreshView view = Tick(daten);
    const HostView& host = view.Hosts.Rows.at(0);
    QCOMPARE(host.Text(HostColumn::Cul), text);
    QCOMPARE(host.Text(HostColumn::Cdl), text);
    QCOMPARE(host.Text(HostColumn::Ul), QStringLiteral("1.500 MB"));
    // Unlike the interval counters, a zero total is written out rather than left empty.
    QCOMPARE(host.Text(HostColumn::Dl), QStringLiteral("0.000 MB"));
    // Sorting uses the raw byte count, not the formatted text.
    QCOMPARE(host.SortValue(HostColumn::Ul), std::optional(1572864.0));
}

void TestRefresh::hostsOutsideOrIgnoredAreCountedNotShown()
{
    TDaten daten;
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"10.0.0.2"}, .LocalSubnets = {"10.0"}});
    AddHost(daten, "10.0.0.1", 1, 1);
    AddHost(daten, "10.0.0.2", 1, 1);
    AddHost(daten, "172.16.0.1", 200, 1);
    const RefreshView view = Tick(daten);
    QCOMPARE(view.Hosts.Rows.size(), size_t(1));
    QCOMPARE(view.Hosts.Rows[0].Key(), QByteArray("10.0.0.1"));
    QCOMPARE(view.Hosts.Count, QStringLiteral("1/3 User"));
}

void TestRefresh::dualStackDeviceIsOneRow()
{
    // A device with IPv4 and IPv6 addresses, one with IPv6 alone: both users, both by the
    // station reports alone for IPv6; IPv6 sorts after IPv4.
    TDaten daten;
    MakeLocal(daten);
    AddHost(daten, "10.0.0.1", 1, 1);
    {
        const auto tables = daten.Lock();
        tables->ReportHost(Ip("2001:db8::1"), "00:00:0C:12:34:56", "eth0");
        tables->ReportHost(Ip("2001:db8::2"), "02:00:00:00:00:02", "eth0");
        // A second IPv6 address with the same MAC as the one before, so the two form one IPv6-only
        // row, listed under its first address.
        tables->ReportHost(Ip("2001:db8::2:1"), "02:00:00:00:00:02", "eth0");
    }
    ViewOptions all;
    all.OnlyOnlineUsers = false; // the reports came at the clock's time, not at noon
    const RefreshView view = Tick(daten, all);
    QCOMPARE(view.Hosts.Rows.size(), size_t(2));
    const HostView& both = view.Hosts.Rows[0];
    const HostView& v6only = view.Hosts.Rows[1];
    QCOMPARE(both.Text(HostColumn::Ip), QStringLiteral("10.0.0.1"));
    QCOMPARE(both.Text(HostColumn::Ipv6), QStringLiteral("1"));
    QCOMPARE(both.Addresses(), QStringLiteral("10.0.0.1\n2001:db8::1"));
    QCOMPARE(v6only.Text(HostColumn::Ip), QStringLiteral("2001:db8::2"));
    QCOMPARE(v6only.Text(HostColumn::Ipv6), QStringLiteral("1"));
    QCOMPARE(v6only.Addresses(), QStringLiteral("2001:db8::2\n2001:db8::2:1"));
    // Sort keys place the row with an IPv4 address ahead of the IPv6-only row.
    QVERIFY(*both.SortValue(HostColumn::Ip) < *v6only.SortValue(HostColumn::Ip));
}

// Stored times are fractions of the current day. A sighting at 23:59:30 is near 1.0, while
// 00:00:10 is near 0.0, so the computed age is negative and the row counts as old.
void TestRefresh::midnightMakesStoredTimesOld()
{
    const QTime before(23, 59, 30);
    const QTime after(0, 0, 10);
    TDaten daten;
    MakeLocal(daten);
    AddHost(daten, "10.0.0.7", 0, 0, before);
    AddClient(daten, "AA:BB", "-50", 0, before);
    const RefreshView view = Tick(daten, {}, after);
    QVERIFY(view.Hosts.Rows.empty());
    QVERIFY(view.Clients.Rows.empty());
    ViewOptions all;
    all.OnlyOnlineClients = false;
    const RefreshView shown = Tick(daten, all, after);
    QCOMPARE(shown.Clients.Rows.size(), size_t(1));
    QVERIFY(!shown.Clients.Rows[0].Online); // a negative age is old, for the icon too
}

// A last-seen of 0 is midnight. At 00:02:00 the age is 120 s / 1.152 ≈ 104 units, still online. At
// 00:02:30 it is 150 s ≈ 130 units, past the 120-unit limit.
void TestRefresh::hostReadFromTheFileIsOnlineOnlyJustAfterMidnight()
{
    TDaten daten;
    MakeLocal(daten);
    const int row = AddHost(daten, "10.0.0.7", 0, 0);
    daten.Lock()->HostRowAt(row).HostLastSeen = 0;
    daten.Lock()->HostRowAt(row).HostLastTraffic = 0;
    QCOMPARE(Tick(daten, {}, QTime(0, 2, 0)).Hosts.Rows.size(), size_t(1));
    QCOMPARE(Tick(daten, {}, QTime(0, 2, 30)).Hosts.Rows.size(), size_t(0));
    QCOMPARE(Tick(daten, {}, kNoon).Hosts.Rows.size(), size_t(0));
}

// Rows at the edges of each band: -86 and below, -85 to -79, -78 to -30, and -29 upward. A
// positive value of 45 falls in the top band.
void TestRefresh::rssiBands_data()
{
    QTest::addColumn<QByteArray>("rssi");
    QTest::addColumn<Rgb>("colour");
    QTest::newRow("-86") << QByteArray("-86") << Colours::DarkRed;
    QTest::newRow("-85") << QByteArray("-85") << Colours::Yellow;
    QTest::newRow("-79") << QByteArray("-79") << Colours::Yellow;
    QTest::newRow("-78") << QByteArray("-78") << Colours::DarkGreen;
    QTest::newRow("-30") << QByteArray("-30") << Colours::DarkGreen;
    QTest::newRow("-29") << QByteArray("-29") << Colours::Blue;
    QTest::newRow("45") << QByteArray("45") << Colours::Blue;
}

void TestRefresh::rssiBands()
{
    QFETCH(QByteArray, rssi);
    QFETCH(Rgb, colour);
    TDaten daten;
    // No local subnet is set, yet the client is listed; only hosts are checked here against the
    // local list.
    AddClient(daten, "AA:BB", rssi, 1);
    const RefreshView view = Tick(daten);
    QCOMPARE(view.Clients.Rows.at(0).RssiColour, std::optional<Rgb>(colour));
    QCOMPARE(view.Error, QString());
}

// An RSSI that does not parse, including an empty one, leaves that row uncoloured and sets the
// error text. The row is still listed and counted.
void TestRefresh::rssiThatIsNotANumberIsListedWithAnError()
{
    TDaten daten;
    AddClient(daten, "AA:BB", "strong", 1);
    AddClient(daten, "AA:CC", "", 1);
    AddClient(daten, "AA:DD", "-40", 1);
    const RefreshView view = Tick(daten);
    QCOMPARE(view.Error, QStringLiteral("Error rssi Value"));
    QCOMPARE(view.Clients.Rows.size(), size_t(3));
    QVERIFY(!view.Clients.Rows[0].RssiColour);
    QCOMPARE(view.Clients.Rows[2].RssiColour, std::optional<Rgb>(Colours::DarkGreen));
    QCOMPARE(view.Clients.Count, QStringLiteral("3/3"));
}

void TestRefresh::wdsIconWhileTheClientIsFresh()
{
    TDaten daten;
    {

        // 10 / 1.152 units is the same as 10 seconds ago.
        const int row = AddClient(daten, "AA:BB", "-50", 10 / 1.152);

        daten.Lock()->ClientRowAt(row).ClientLocation = "wds";
    }
    const RefreshView fresh = Tick(daten);
    QVERIFY(fresh.Clients.Rows.at(0).Wds);
    QVERIFY(fresh.Clients.Rows.at(0).Online);
    // 61 × 1152 ms is 61 units after noon. With the 10 s before, that makes about 69.7 units, past
    // the 60-unit client limit.
    const QTime later = kNoon.addMSecs(qint64(61 * 1152));
    QVERIFY(Tick(daten, {}, later).Clients.Rows.empty());
    ViewOptions all;
    all.OnlyOnlineClients = false;
    const RefreshView old = Tick(daten, all, later);
    // The WDS icon goes together with freshness: an old client loses it even though its location
    // is still "wds".
    QVERIFY(!old.Clients.Rows.at(0).Wds);
    QVERIFY(!old.Clients.Rows.at(0).Online);
    QCOMPARE(old.Clients.Count, QStringLiteral("1/1"));
}

// With plain options, the Mac column shows the client's name when one is set, and otherwise its
// MAC.
void TestRefresh::clientShowsNameMacOrManufacturer()
{
    TDaten daten;
    {

        const int row = AddClient(daten, "00:00:0C:01:02:03", "-50", 1);

        daten.Lock()->ClientRowAt(row).ClientName = "Bea";
    }
    AddClient(daten, "12:34:56:01:02:03", "-50", 1);
    const RefreshView plain = Tick(daten);
    QCOMPARE(plain.Clients.Rows.at(0).Text(ClientColumn::Mac), QStringLiteral("Bea"));
    QCOMPARE(plain.Clients.Rows.at(1).Text(ClientColumn::Mac), QStringLiteral("12:34:56:01:02:03"));
    ViewOptions device;
    device.ClientDevice = true;
    // With ClientDevice on, the column shows the manufacturer found for the MAC's prefix in the
    // vendor registry, or "unknown" when there is none.
    const RefreshView vendors = Tick(daten, device);
    QCOMPARE(vendors.Clients.Rows.at(0).Text(ClientColumn::Mac),
             QStringLiteral("Cisco Systems, Inc"));
    QCOMPARE(vendors.Clients.Rows.at(1).Text(ClientColumn::Mac), QStringLiteral("unknown"));
}

void TestRefresh::hostMacOrManufacturer()
{
    TDaten daten;
    MakeLocal(daten);
    AddHost(daten, "10.0.0.1", 1, 1);
    {

        const int row = AddHost(daten, "10.0.0.2", 1, 1);

        daten.Lock()->HostRowAt(row).HostMac = "";
    }
    QCOMPARE(Tick(daten).Hosts.Rows.at(0).Text(HostColumn::Mac),
             QStringLiteral("00:00:0C:12:34:56"));
    // An empty MAC leaves the cell empty in plain mode, and gives "unknown" once manufacturers are
    // shown.
    QCOMPARE(Tick(daten).Hosts.Rows.at(1).Text(HostColumn::Mac), QString());
    ViewOptions device;
    device.HostDevice = true;
    QCOMPARE(Tick(daten, device).Hosts.Rows.at(0).Text(HostColumn::Mac),
             QStringLiteral("Cisco Systems, Inc"));
    QCOMPARE(Tick(daten, device).Hosts.Rows.at(1).Text(HostColumn::Mac), QStringLiteral("unknown"));
}

// Hosts stay online under 120 units and clients under 60. A slightly negative age, meaning a time
// stamped later in the day than now, counts as offline for both.
void TestRefresh::presenceAtItsEdges_data()
{
    QTest::addColumn<double>("unitsAgo");
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("client");
    QTest::newRow("just now") << 0.0 << true << true;
    QTest::newRow("just short of 60") << 59.99 << true << true;
    QTest::newRow("just past 60") << 60.01 << true << false;
    QTest::newRow("just short of 120") << 119.99 << true << false;
    QTest::newRow("just past 120") << 120.01 << false << false;
    QTest::newRow("a moment in the future (before midnight)") << -0.01 << false << false;
}

// One rule each, asked by the refresh, the grids and the state export alike.
void TestRefresh::presenceAtItsEdges()
{
    QFETCH(double, unitsAgo);
    QFETCH(bool, host);
    QFETCH(bool, client);
    const double now = DayFraction(kNoon);
    THostRow h;
    // This uses the same conversion as UnitsBefore, so the two checks below see exactly the ages
    // in the table.
    h.HostLastSeen = now - unitsAgo / 75000.0;
    TClientRow c;
    c.ClientLastSeen = h.HostLastSeen;
    QCOMPARE(HostOnline(h, now), host);
    QCOMPARE(ClientOnline(c, now), client);

    TDaten daten;
    MakeLocal(daten);
    // Traffic is fresh, so only the sighting age decides presence.
    AddHost(daten, "10.0.0.7", unitsAgo, 0);
    AddClient(daten, "AA:BB", "-50", unitsAgo);
    ViewOptions all;
    all.OnlyOnlineUsers = false;
    all.OnlyOnlineClients = false;
    // The option flags change only which rows are listed, never the Online value computed for each
    // row.
    const RefreshView view = Tick(daten, all);
    QCOMPARE(view.Hosts.Rows.at(0).Online, host);
    QCOMPARE(view.Clients.Rows.at(0).Online, client);
    // Default options filter on that same value.
    QCOMPARE(Tick(daten).Hosts.Rows.size(), size_t(host ? 1 : 0));
    QCOMPARE(Tick(daten).Clients.Rows.size(), size_t(client ? 1 : 0));
}

// The tables hold an unparsable RSSI, an offline host and a router, and a refresh must leave every
// one of them unchanged.
void TestRefresh::refreshLeavesTheTablesAsTheyWere()
{
    TDaten daten;
    MakeLocal(daten);
    AddHost(daten, "10.0.0.1", 1, 1);
    AddHost(daten, "10.0.0.2", 500, 500);
    AddClient(daten, "AA:BB", "strong", 1);
    daten.Lock()->AddRouterRow(TRouterRow{Ip("10.0.0.254"), 1, QTime(12, 0), 5, 6, 2, 0, {}, 0});
    const QList<THostRow> hosts = daten.Lock()->Hosts();
    const QList<TClientRow> clients = daten.Lock()->Clients();
    const QList<TRouterRow> routers = daten.Lock()->Routers();
    // The view is thrown away; only the state of the tables afterwards is checked.
    Tick(daten);
    QCOMPARE(daten.Lock()->Hosts(), hosts);
    QCOMPARE(daten.Lock()->Clients(), clients);
    QCOMPARE(daten.Lock()->Routers(), routers);
}

// No QApplication is needed, since ComputeRefresh builds only values and no widgets.
QTEST_APPLESS_MAIN(TestRefresh)
#include "test_refresh.moc"
