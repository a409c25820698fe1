// What each device talks to: the sketch's ranking and bound, the tables' lists through
// intake and removed rows, the day's lists in the history across a restart, and the remote
// side's network and country from MaxMind-format files written here (IPv4 and IPv6, a file
// replaced, a damaged and a missing one).
#include "Printers.h"
#include "core/Data.h"
#include "intake/Accounting.h"
#include "intake/AddressFacts.h"
#include "remotes/DeviceTops.h"
#include "service/UsageHistory.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <random>

using namespace Qt::StringLiterals;

namespace {
// A poor hash on purpose: keys crowd into few places, and the index must still hold.
struct TIntHash {
    size_t operator()(int key) const { return size_t(key % 7); }
};

constexpr qint64 kDay = 1773532800; // 2026-03-15 00:00 UTC

bool WriteMmdb(const QStringList& arguments)
{
    QProcess perl;
    perl.setProcessChannelMode(QProcess::ForwardedChannels);
    perl.start(u"perl"_s,
               QStringList{QStringLiteral(TARVIK_TEST_DATA "/../write_mmdb.pl")} + arguments);
    return perl.waitForFinished(60000) && perl.exitCode() == 0;
}

// One flow of the local host at 10.0.0.7 (MAC 00:11:22:33:44:55) with the remote.
void Count(TTables& tables, const char* remote, quint16 port, qint64 bytes, bool out = false)
{
    TAddressFacts facts;
    TDatagramAccount account(tables, facts, 0, QTime(12, 0));
    FlowRecord record = out ? FlowRecord{Ip("10.0.0.7"), Ip(remote), 50000, port, bytes}
                            : FlowRecord{Ip(remote), Ip("10.0.0.7"), port, 50000, bytes};
    account.Records({record});
}

void Count(TDaten& daten, const char* remote, quint16 port, qint64 bytes, bool out = false)
{
    const auto tables = daten.Lock();
    Count(*tables, remote, port, bytes, out);
}

void MakeDevice(TDaten& daten)
{
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    const auto tables = daten.Lock();
    TRouterRow router;
    router.RouterIp = Ip("10.0.0.1");
    tables->AddRouterRow(router);
    tables->ReportHost(Ip("10.0.0.7"), "00:11:22:33:44:55", "eth0");
}

QStringList Items(const std::vector<TTopEntry>& entries)
{
    QStringList items;
    for (const TTopEntry& entry : entries)
        items << QString::fromLatin1(entry.Item + '=' + QByteArray::number(entry.Bytes));
    return items;
}
} // namespace

class TestTop : public QObject {
    Q_OBJECT
private slots:
    void sketchRanksAndKeepsItsBound_data();
    void sketchRanksAndKeepsItsBound();
    void newKeyTakesOverTheSmallestCounter();
    void intakeCountsBothSidesOfEachDevice();
    void daysListsAreReadBackAfterARestart();
    void remotesAreNamedFromTheDatabases();
    void replacedDamagedAndMissingFiles();
};

void TestTop::sketchRanksAndKeepsItsBound_data()
{
    QTest::addColumn<int>("heavy");  // keys with many bytes each
    QTest::addColumn<int>("light");  // keys with few bytes each, more than the counters
    QTest::addColumn<int>("rounds"); // each key's bytes come in this many pieces
    QTest::newRow("all fit") << 3 << 10 << 5;
    QTest::newRow("light flood after the heavy") << 5 << 5000 << 1;
    QTest::newRow("heavy amid a light flood") << 8 << 20000 << 20;
}

// Heavy keys are held and ranked first whatever the light ones do; every count is high by
// at most its error, and every error is at most N / K.
void TestTop::sketchRanksAndKeepsItsBound()
{
    QFETCH(int, heavy);
    QFETCH(int, light);
    QFETCH(int, rounds);
    TTopSketch<int, 32, TIntHash> sketch;
    std::map<int, qint64> truth;
    QRandomGenerator random(7);
    std::vector<std::pair<int, qint64>> stream;
    for (int round = 0; round < rounds; ++round) {
        for (int key = 0; key < heavy; ++key)
            stream.push_back({key, 100000 + key * 1000});
        for (int key = 0; key < light; ++key)
            stream.push_back({1000 + key, 1 + random.bounded(50)});
    }
    if (rounds > 1)
        std::shuffle(stream.begin(), stream.end(), std::mt19937(7));
    for (const auto& [key, bytes] : stream) {
        sketch.Add(key, bytes);
        truth[key] += bytes;
    }
    const auto ranked = sketch.Ranked();
    QVERIFY(ranked.size() <= 32);
    // Every key with more than N / K bytes is held.
    for (const auto& [key, bytes] : truth)
        if (bytes > sketch.Total() / 32)
            QVERIFY(std::any_of(ranked.begin(), ranked.end(),
                                [key = key](const auto& entry) { return entry.Item == key; }));
    // A key ranked above another may have fewer true bytes only within its error.
    for (size_t i = 0; i + 1 < ranked.size(); ++i)
        QVERIFY(truth[ranked[i].Item] >= truth[ranked[i + 1].Item] - ranked[i].Error);
    if (ranked.front().Error == 0 && ranked.size() > size_t(heavy))
        QCOMPARE(ranked.front().Item, heavy - 1);
    for (const auto& entry : ranked) {
        QVERIFY(entry.Bytes >= truth[entry.Item]);
        QVERIFY(entry.Bytes - entry.Error <= truth[entry.Item]);
        QVERIFY(entry.Error <= sketch.Total() / 32);
    }
}

// A new key in a full sketch either waits in the filter, leaving the counters as they were,
// or takes over the smallest counter with at least its bytes; also after held keys have
// grown past each other (the heap's bytes lag behind such counts).
void TestTop::newKeyTakesOverTheSmallestCounter()
{
    TTopSketch<int, 32, TIntHash> sketch;
    QRandomGenerator random(11);
    int takenOver = 0, waited = 0;
    for (int step = 0; step < 20000; ++step) {
        // Mostly a few dozen keys, held or recently dropped; now and then a new one.
        const int key = random.bounded(10) == 0 ? 1000 + step : int(random.bounded(48));
        const qint64 bytes = 1 + random.bounded(5000);
        const auto before = sketch.Ranked();
        const auto find = [key](const auto& list) {
            return std::find_if(list.begin(), list.end(),
                                [key](const auto& entry) { return entry.Item == key; });
        };
        const bool held = find(before) != before.end();
        sketch.Add(key, bytes);
        if (held || before.size() < 32)
            continue;
        const auto after = sketch.Ranked();
        QCOMPARE(after.size(), size_t(32));
        const auto added = find(after);
        if (added == after.end()) {
            ++waited;
            for (size_t i = 0; i < after.size(); ++i)
                QCOMPARE(after[i].Bytes, before[i].Bytes);
            continue;
        }
        ++takenOver;
        const qint64 smallest = before.back().Bytes;
        QVERIFY(added->Bytes >= smallest);
        QVERIFY(added->Error <= smallest);
        QCOMPARE(added->Bytes - added->Error, bytes);
        // The key that left held the smallest counter.
        const auto left = std::find_if(before.begin(), before.end(), [&after](const auto& e) {
            return std::none_of(after.begin(), after.end(),
                                [&e](const auto& a) { return a.Item == e.Item; });
        });
        QVERIFY(left != before.end());
        QCOMPARE(left->Bytes, smallest);
    }
    QVERIFY(takenOver > 100);
    QVERIFY(waited > 100);
}

// Both directions of a flow count to the local device, under its remote and the remote's
// port; a row that goes keeps its lists until they are taken.
void TestTop::intakeCountsBothSidesOfEachDevice()
{
    TDaten daten;
    MakeDevice(daten);
    {
        const auto tables = daten.Lock();
        Count(*tables, "198.51.100.1", 443, 5000);
        Count(*tables, "198.51.100.1", 443, 700, true);
        Count(*tables, "2001:db8:ff::1", 443, 3000);
        Count(*tables, "203.0.113.9", 53, 100, true);
        const auto lists = tables->Talk().Of("00:11:22:33:44:55");
        QCOMPARE(lists.size(), size_t(1));
        tables->RemoveHostsWithAddress(Ip("10.0.0.7"));
        QCOMPARE(tables->Talk().SlotsInUse(), size_t(1)); // waiting to be taken
    }
    const std::vector<TDeviceTalk> taken = daten.Lock()->TakeTalk();
    QCOMPARE(taken.size(), size_t(1));
    const TTopLists tops = RankTops(TopRowsOf(taken[0], kDay), 10);
    QCOMPARE(Items(tops.Remotes),
             QStringList({u"198.51.100.1=5700"_s, u"2001:db8:ff::1=3000"_s, u"203.0.113.9=100"_s}));
    QCOMPARE(Items(tops.Ports), QStringList({u"443=8700"_s, u"53=100"_s}));
    QCOMPARE(daten.Lock()->Talk().SlotsInUse(), size_t(0));
}

// Lists taken on two days, written, read back after a restart, with what is not taken yet.
void TestTop::daysListsAreReadBackAfterARestart()
{
    QTemporaryDir dir;
    TDaten daten;
    MakeDevice(daten);
    const auto take = [&](TUsageHistory& history, qint64 day) {
        history.TakeTalk(daten.Lock()->TakeTalk(), day, day + 3600);
    };
    {
        TUsageHistory history;
        history.Open(dir.path(), {});
        Count(daten, "198.51.100.1", 443, 5000);
        take(history, kDay - 86400); // yesterday
        Count(daten, "198.51.100.1", 443, 700, true);
        Count(daten, "203.0.113.9", 53, 100);
        take(history, kDay);
        // Not written yet, yet counted once.
        QCOMPARE(Items(RankTops(history.Tops("00:11:22:33:44:55", kDay, kDay + 86400), 10).Remotes),
                 QStringList({u"198.51.100.1=700"_s, u"203.0.113.9=100"_s}));
        QVERIFY(history.Close(QDeadlineTimer(30000)));
    }
    TUsageHistory again;
    again.Open(dir.path(), {});
    Count(daten, "198.51.100.1", 443, 300);
    take(again, kDay);
    const auto today = RankTops(again.Tops("00:11:22:33:44:55", kDay, kDay + 86400), 10);
    QCOMPARE(Items(today.Remotes), QStringList({u"198.51.100.1=1000"_s, u"203.0.113.9=100"_s}));
    const auto both = RankTops(again.Tops("00:11:22:33:44:55", kDay - 86400, kDay + 86400), 10);
    QCOMPARE(Items(both.Ports), QStringList({u"443=6000"_s, u"53=100"_s}));
    QVERIFY(again.Tops("00:11:22:33:44:56", kDay - 86400, kDay + 86400).empty());
    QVERIFY(again.Close(QDeadlineTimer(30000)));
}

// An ASN file and a country file: each remote gets what each holds, IPv4 and IPv6; the
// networks sum the remotes by AS, those of no known AS together.
void TestTop::remotesAreNamedFromTheDatabases()
{
    QTemporaryDir dir;
    const QString asn = dir.filePath(u"asn.mmdb"_s), country = dir.filePath(u"country.mmdb"_s);
    QVERIFY(WriteMmdb({u"asn"_s, asn, u"198.51.100.0/24=64500=Example NL <b>"_s,
                       u"2001:db8:ff::/48=64501=Example DE"_s}));
    QVERIFY(WriteMmdb({u"country"_s, country, u"198.51.100.0/24=NL"_s, u"2001:db8::/32=DE"_s}));
    TRemoteDb db;
    db.SetFiles({asn, country});
    QCOMPARE(db.Problem(), QString());
    const std::vector<TTopRow> rows{
        {"d", kDay, TTopRow::Remote, "198.51.100.1", 5700, 0},
        {"d", kDay, TTopRow::Remote, "2001:db8:ff::1", 3000, 0},
        {"d", kDay, TTopRow::Remote, "203.0.113.9", 100, 0},
        {"d", kDay, TTopRow::Remote, "198.51.100.2", 50, 0},
        {"d", kDay, TTopRow::Port, "443", 8700, 0},
    };
    const TDeviceTops tops = NameTops(rows, db, 20);
    QCOMPARE(tops.Remotes.size(), size_t(4));
    QCOMPARE(tops.Remotes[0].Facts, (TRemoteFacts{64500, u"Example NL <b>"_s, u"NL"_s}));
    QCOMPARE(tops.Remotes[1].Facts, (TRemoteFacts{64501, u"Example DE"_s, u"DE"_s}));
    QCOMPARE(tops.Remotes[2].Facts, TRemoteFacts{});
    QCOMPARE(tops.Networks.size(), size_t(3));
    QCOMPARE(tops.Networks[0].Asn, std::optional<quint32>(64500));
    QCOMPARE(tops.Networks[0].Bytes, qint64(5750));
    QCOMPARE(tops.Networks[1].Asn, std::optional<quint32>(64501));
    QCOMPARE(tops.Networks[2].Asn, std::nullopt);
    QCOMPARE(tops.Ports.front().Bytes, qint64(8700));
    // Without files, addresses only.
    TRemoteDb none;
    QCOMPARE(NameTops(rows, none, 2).Remotes[0].Facts, TRemoteFacts{});
    QCOMPARE(NameTops(rows, none, 2).Remotes.size(), size_t(2));
}

void TestTop::replacedDamagedAndMissingFiles()
{
    QTemporaryDir dir;
    const QString asn = dir.filePath(u"asn.mmdb"_s), damaged = dir.filePath(u"damaged.mmdb"_s);
    QVERIFY(WriteMmdb({u"asn"_s, asn, u"198.51.100.0/24=64500=Old"_s}));
    QFile bad(damaged);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("\xab\xcd\xefMaxMind.com", 14) + QByteArray(5000, '\xff'));
    bad.close();
    TRemoteDb db;
    db.SetFiles({damaged, dir.filePath(u"missing.mmdb"_s), asn});
    const QString problem = db.Problem();
    QVERIFY2(problem.contains(damaged) && problem.contains(u"missing.mmdb is not there"_s),
             qPrintable(problem));
    QCOMPARE(db.Lookup(Ip("198.51.100.1")).AsName, u"Old"_s); // the rest works
    QVERIFY(WriteMmdb({u"asn"_s, asn, u"198.51.100.0/24=64510=New"_s}));
    QCOMPARE(db.Lookup(Ip("198.51.100.1")).AsName, u"Old"_s); // cached until looked at again
    db.Refresh();
    QCOMPARE(db.Lookup(Ip("198.51.100.1")).Asn, std::optional<quint32>(64510));
    QVERIFY(QFile::remove(asn));
    db.Refresh();
    QCOMPARE(db.Lookup(Ip("198.51.100.1")), TRemoteFacts{});
    QVERIFY(db.Problem().contains(u"asn.mmdb is not there"_s));
}

QTEST_GUILESS_MAIN(TestTop)
#include "test_top.moc"
