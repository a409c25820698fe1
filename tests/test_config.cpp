// The configuration file: scrambling, line order, reading back, and safe writing.
#include "Printers.h"
#include "core/Config.h"
#include "core/Data.h"
#include "core/ErrorTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Writes plain lines the way the program does: joined, scrambled, one CR LF per line.
void WritePlain(const QString& path, const QByteArrayList& lines)
{
    // The joined text is scrambled before it is split. ReadPlain undoes this: it splits the file,
    // joins with '\n', applies ScrambleText again (it is its own inverse) and splits once more.
    QByteArray file;
    for (const QByteArray& line : SplitConfigLines(ScrambleText(lines.join('\n'))))
        file += line + "\r\n";
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file);
}

QByteArrayList ReadPlain(const QString& path)
{
    QFile in(path);
    // A missing or unopenable file reads as no lines.
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return SplitConfigLines(ScrambleText(SplitConfigLines(in.readAll()).join('\n')));
}

// The plain lines of a file with the given host blocks and nothing else.
QByteArrayList LinesWithHosts(int announced, const QList<QByteArrayList>& hosts)
{
    // These nine lines are the web settings, the database settings and port, and then the host
    // count at index 8. Each host follows as seven lines.
    QByteArrayList lines{"url",    "huser",  "hpass",
                         "dbhost", "dbuser", "dbpass",
                         "dbname", "3307",   QByteArray::number(announced)};
    for (const QByteArrayList& host : hosts)
        lines += host;
    return lines;
}

// After LinesWithHosts(0, {}) these make 24 lines. Indices 9 to 12 are four empty list counts, 13
// the interval (45), 14 and 15 the ports, 16 and 17 two switches, and 18 the client count. Then
// come MacNameEnabled, two more switches, MacNameFile ("list.txt") at 22 and the end line. Tests
// check 45 and "list.txt" to see that reading got that far.
const QByteArrayList kEmptyTail{"0",    "0",    "0",  "0",        "45",
                                "2055", "2056", "-1", "0",        "0",
                                "-1",   "0",    "-1", "list.txt", "Ende Config File"};
} // namespace

class TestConfig : public QObject {
    Q_OBJECT
private slots:
    void init();
    void scramblerKeepsLinesIntact();
    void scramblingTwiceGivesTheTextBack();
    void emptyStateIsTwentyFourLines();
    void everyValueSurvivesARoundTrip();
    void timesAndIntervalCountersAreNotRestored();
    void booleansReadNumbersAndWords_data();
    void booleansReadNumbersAndWords();
    void damagedFileIsKeptAsideByteForByte_data();
    void damagedFileIsKeptAsideByteForByte();
    void aFileThatReadsWholeIsLeftAlone();
    void aFileEndingInsideAListKeepsItsEntries();
    void readingStopsAtAFileCutAfterTheSecondHost();
    void readingStopsAtACountThatIsNotANumber();
    void aRowCutByTheEndOfTheFileIsDropped();
    void negativeCountReadsNoRows();
    void missingFileKeepsTheDefaults();
    void controlBytesInValuesAreWrittenAsSpaces();
    void writeReplacesTheFileForItsOwnerOnly();
    void failedWriteChangesNothing();
    void tallyOfReplacedHostsIsKeptAfterTheEndLine();
    void fileFarLargerThanTheTablesIsKeptAsideUnread();
    void releaseFileIsWrittenBackByteForByte();
    void unreadableValuesAreNamedAndReadAsZero();
    void settingsAfterTheEndLineAreReadByName();

private:
    // Emplacing a fresh QTemporaryDir in init destroys the previous one, which removes its folder.
    std::optional<QTemporaryDir> m_dir; // a new folder for every case
    QString m_path;
};

void TestConfig::init()
{
    m_dir.emplace();
    m_path = m_dir->filePath(QStringLiteral("tarvik.cfg"));
}

void TestConfig::scramblerKeepsLinesIntact()
{
    // The key is derived for each of the first million positions from the two scramble constants.
    for (qint64 position = 1; position <= 1'000'000; ++position) {
        const int key = int(position * kScrambleMultiplier % kScrambleModulus);
        for (int byte = 32; byte < 127; ++byte) // printable bytes stay out of the C0 controls
            QVERIFY((byte ^ key) >= 32);
        for (int byte = 128; byte < 256; ++byte) // bytes of UTF-8 or 8-bit names stay above 127
            QVERIFY((byte ^ key) >= 128);
        // A scrambled line feed must read neither as CR nor as a NUL byte.
        const int lineFeed = '\n' ^ key;
        QVERIFY(lineFeed != '\r' && lineFeed != 0);
    }
    // So no line of a scrambled file can end in a line break it did not have.
    TDaten daten;
    QVERIFY(daten.SaveConfig(m_path));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    // Index size - 3 is the last byte before the closing CR LF; it must be content, not a stray
    // line break.
    const char last = bytes.at(bytes.size() - 3);
    QVERIFY(last != '\n' && last != '\r');
}

void TestConfig::scramblingTwiceGivesTheTextBack()
{
    QByteArray text;
    // Covers every byte value from 0 to 255 about twenty times over, control bytes included.
    for (int i = 0; i < 5000; ++i)
        text += char(i % 256);
    QCOMPARE(ScrambleText(ScrambleText(text)), text);
    // The end line must be scrambled too, not written as plain text.
    QVERIFY(ScrambleText("Ende Config File") != QByteArray("Ende Config File"));
}

void TestConfig::emptyStateIsTwentyFourLines()
{
    TDaten daten;
    QVERIFY(daten.SaveConfig(m_path));
    // True is written as "-1" and false as "0", so the defaults have ExportDetailed (index 17) and
    // MacNameViaHttp (index 20) on. The database defaults sit at 4 to 7 and the empty MacNameFile
    // at 22.
    const QByteArrayList expected{"",  "",   "",  "",  "user", "kmv", "tarvik", "3306",
                                  "0", "0",  "0", "0", "0",    "30",  "2055",   "2056",
                                  "0", "-1", "0", "0", "-1",   "0",   "",       "Ende Config File"};
    QCOMPARE(ReadPlain(m_path), expected);
}

void TestConfig::everyValueSurvivesARoundTrip()
{
    TDaten daten;
    TSettings s;
    s.MacNameUrl = "http://127.0.0.1/macs.txt";
    s.MacNameHttpUser = "web";
    // The password holds non-ASCII bytes, which must come back unchanged.
    s.MacNameHttpPassword = "p\xc3\xa4ss";
    s.MacNameFile = "/srv/names.txt";
    s.MacNameEnabled = true;
    s.MacNameViaHttp = false;
    s.MacNameViaFile = true;
    s.DbHost = "127.0.0.1";
    s.DbUser = "collector";
    s.DbPassword = "secret";
    s.DbName = "traffic";
    s.DbPort = "3307";
    s.ExportIntervalSec = 45;
    s.ExportEnabled = true;
    s.FlowPort = "2055";
    s.StationPort = "2056";
    s.ExportDetailed = false;
    daten.ReplaceSettings(s);
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("10.0.0.7"), "00:11:22:33:44:55", "eth1");
        tables->AddHostRow(Ip("10.0.0.8"), "", "wlan0");
        tables->HostRowAt(0).HostName = "J\xc3\xbcrgen"; // UTF-8
        tables->HostRowAt(1).HostName = "Fran\xe7ois";   // 8-bit, older code page
        // 4294967296 is 2^32, so a counter beyond 32 bits must survive the round trip.
        tables->HostRowAt(0).HostDownBytes = 4294967296;
        tables->HostRowAt(0).HostUpBytes = 12;
        tables->AddOrUpdateClientRow("AA:BB:CC:DD:EE:FF", "-67", Ip("10.0.0.1"), "wds");
        tables->ClientRowAt(0).ClientName = "\xc5\x81ukasz";
    }
    // The third list is empty and must still read back empty, without shifting the fourth.
    daten.ReplaceNetworkLists({{"192.168"}, {"10.0.0.1", "10.0.0.2"}, {}, {"10.0.0.9"}});
    QVERIFY(daten.SaveConfig(m_path));

    TDaten loaded;
    QCOMPARE(loaded.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    QCOMPARE(loaded.Settings(), s);
    QCOMPARE(loaded.NetworkLists(), daten.NetworkLists());
    // A host read back is offline and unseen until it reports again.
    QList<THostRow> hosts = daten.Lock()->Hosts();
    // The expected rows are the saved ones with only HostLastSeen cleared.
    for (THostRow& h : hosts)
        h.HostLastSeen = 0;
    QCOMPARE(loaded.Lock()->Hosts(), hosts);
    // Lookup by address must find rows that were loaded, not only rows that were added.
    QCOMPARE(loaded.Lock()->FindHost(Ip("10.0.0.8")), 1);
    TClientRow client = daten.Lock()->Clients()[0];
    client.ClientLastSeen = 0;
    QCOMPARE(loaded.Lock()->Clients(), QList<TClientRow>{client});
}

void TestConfig::timesAndIntervalCountersAreNotRestored()
{
    TDaten daten;
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("10.0.0.7"), "AA", "eth1");
        THostRow& host = tables->HostRowAt(0);
        // 0.5 is noon as a day fraction; it is written to the file, as the next check shows.
        host.HostLastTraffic = 0.5;
        host.HostCurrentDownBytes = 1200;
        host.HostDownBytes = 1200;
        host.HostPortTraffic = "80:1200";
        tables->AddOrUpdateClientRow("AA", "-1", Ip("10.0.0.1"), "");
    }
    QVERIFY(daten.SaveConfig(m_path));
    QVERIFY(ReadPlain(m_path).contains("0.5")); // stored, but not read back

    TDaten loaded;
    loaded.LoadConfig(m_path);
    THostRow expected;
    expected.HostIp = Ip("10.0.0.7");
    expected.HostMac = "AA";
    expected.HostDevice = "eth1";
    expected.HostDownBytes = 1200;
    // Only address, MAC, device and the lasting counters come back; last traffic, interval
    // counters and port traffic are default.
    QCOMPARE(loaded.Lock()->Hosts()[0], expected);
    QCOMPARE(loaded.Lock()->Clients()[0].ClientLastSeen, 0.0);
}

void TestConfig::booleansReadNumbersAndWords_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("on");
    // Words are read as true or false in any case, and anything else as a number that is true
    // unless zero: "0.0" is false, while "2.5" and "1e3" are true.
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("7") << QByteArray("7") << true;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("True") << QByteArray("True") << true;
    QTest::newRow("tRUE") << QByteArray("tRUE") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("FALSE") << QByteArray("FALSE") << false;
    QTest::newRow("0.0") << QByteArray("0.0") << false;
    QTest::newRow("2.5") << QByteArray("2.5") << true;
    QTest::newRow("1e3") << QByteArray("1e3") << true;
}

void TestConfig::booleansReadNumbersAndWords()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, on);
    QByteArrayList lines = LinesWithHosts(0, {}) + kEmptyTail;
    // The indices follow the kEmptyTail layout; 18, the client count, stays "0" in between.
    lines[16] = line; // ExportEnabled
    lines[17] = line; // ExportDetailed
    lines[19] = line; // MacNameEnabled
    WritePlain(m_path, lines);
    TDaten daten;
    // ExportDetailed starts opposite to the expected value so the load must change it; the other
    // two default to off.
    daten.Lock()->Settings().ExportDetailed = !on;
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->Settings().ExportEnabled, on);
    QCOMPARE(daten.Lock()->Settings().ExportDetailed, on);
    QCOMPARE(daten.Lock()->Settings().MacNameEnabled, on);
    // Reaching MacNameFile shows no boolean stopped the read.
    QCOMPARE(daten.Lock()->Settings().MacNameFile, QByteArray("list.txt")); // read to the end
}

void TestConfig::damagedFileIsKeptAsideByteForByte_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("dbName"); // as read before the reading stopped
    // 254 hosts make the three-digit host count that the first row alters.
    TDaten daten;
    daten.Lock()->Settings().DbName = "kept";
    daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    {
        const auto tables = daten.Lock();
        for (quint32 i = 1; i <= 254; ++i)
            tables->AddHostRow(TAddress::V4(0xC0A80100u + i), "00:11:22:33:44:55", "eth0");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarvik.cfg"));
    QVERIFY(daten.SaveConfig(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray whole = saved.readAll();
    // The host count "254" becomes "2t4": one byte of the file changes.
    QByteArrayList plain = ReadPlain(path);
    QCOMPARE(plain[8], QByteArray("254"));
    // Swapping one digit for a letter keeps the length the same. Reading stops at a count that is
    // no number, after DbName was read.
    plain[8] = "2t4";
    WritePlain(path, plain);
    QVERIFY(saved.seek(0));
    const QByteArray flipped = saved.readAll();
    QCOMPARE(flipped.size(), whole.size());
    QTest::newRow("a digit of the host count flipped") << flipped << QByteArray("kept");
    // Half the file still holds DbName, so "kept" is read. The empty file yields nothing, leaving
    // the default "tarvik".
    QTest::newRow("cut in half") << whole.left(whole.size() / 2) << QByteArray("kept");
    QTest::newRow("empty") << QByteArray() << QByteArray("tarvik");
}

void TestConfig::damagedFileIsKeptAsideByteForByte()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, dbName);
    // The same damaged file is loaded twice; the second copy goes to ".damaged.1" because
    // ".damaged" exists from the first pass.
    for (const QString& kept :
         {m_path + QStringLiteral(".damaged"), m_path + QStringLiteral(".damaged.1")}) {
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(file);
        out.close();
        TDaten daten;
        const TConfigRead read = daten.LoadConfig(m_path);
        QCOMPARE(read.Outcome, TReadOutcome::Damaged);
        QCOMPARE(read.KeptAs, kept); // never over an earlier copy
        QFile copy(kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), file);
        // The values read before the damage replace the defaults; the rest stay as they were.
        QCOMPARE(daten.Lock()->Settings().DbName, dbName); // what was read stays in use
    }
}

void TestConfig::aFileThatReadsWholeIsLeftAlone()
{
    TDaten daten;
    // A missing file is its own outcome: it is not Damaged and makes no copy.
    QCOMPARE(daten.LoadConfig(m_path).Outcome, TReadOutcome::Missing);
    QVERIFY(daten.SaveConfig(m_path));
    QCOMPARE(daten.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    // The end line is not needed: a file cut after the last value reads whole.
    QByteArrayList lines = LinesWithHosts(0, {}) + kEmptyTail;
    // Only the end line is dropped; every value is still present.
    lines.removeLast();
    WritePlain(m_path, lines);
    QCOMPARE(daten.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    // None of the three loads left a ".damaged" copy beside the file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("tarvik.cfg")});
}

void TestConfig::aFileEndingInsideAListKeepsItsEntries()
{
    QByteArrayList lines = LinesWithHosts(0, {});
    // Two empty lists come first, then LocalSubnets, which announces three entries and ends after
    // two.
    lines << "0"
          << "0"
          << "3"
          << "10.0"
          << "192.168.1"; // LocalSubnets announces three entries, the file holds two
    WritePlain(m_path, lines);
    TDaten daten;
    // Preset lists show what the read touches: LocalSubnets is replaced by the entries found, and
    // LocalAddresses lies beyond the end.
    daten.ReplaceNetworkLists({.LocalSubnets = {"172.16"}, .LocalAddresses = {"10.9.9.9"}});
    QCOMPARE(daten.LoadConfig(m_path).Outcome, TReadOutcome::Damaged);
    const TNetworkLists lists = daten.NetworkLists();
    QCOMPARE(lists.LocalSubnets, (QByteArrayList{"10.0", "192.168.1"}));
    QCOMPARE(lists.LocalAddresses, QByteArrayList{"10.9.9.9"}); // not reached: as it was
}

void TestConfig::readingStopsAtAFileCutAfterTheSecondHost()
{
    const QByteArrayList a{"AA", "10.0.0.1", "0", "ann", "1", "2", "eth0"};
    const QByteArrayList b{"BB", "10.0.0.2", "0", "bob", "3", "4", "eth1"};
    // Three hosts are announced but two are written, and the file ends there.
    WritePlain(m_path, LinesWithHosts(3, {a, b}));
    TDaten daten;
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->Settings().DbPort, QByteArray("3307"));
    QCOMPARE(daten.Lock()->Settings().DbName, QByteArray("dbname"));
    QCOMPARE(daten.Lock()->HostCount(), 2);
    QCOMPARE(daten.Lock()->Hosts()[1].HostName, QByteArray("bob"));
    QCOMPARE(daten.Lock()->Settings().ExportIntervalSec, 30); // later settings keep their defaults
    QVERIFY(daten.Lock()->Settings().ExportDetailed);
    QVERIFY(daten.Lock()->Clients().isEmpty());
}

void TestConfig::readingStopsAtACountThatIsNotANumber()
{
    QByteArrayList lines = LinesWithHosts(0, {}) + kEmptyTail;
    // A count of "x1" stops the read there: DbUser, before it, is read, while the lists and
    // everything after keep their values.
    lines[9] = "x1"; // count of IgnoredSubnets
    WritePlain(m_path, lines);
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->Settings().DbUser, QByteArray("dbuser"));
    QCOMPARE(daten.NetworkLists().LocalSubnets, QByteArrayList{"10"});
    QCOMPARE(daten.Lock()->Settings().ExportIntervalSec, 30);
}

void TestConfig::aRowCutByTheEndOfTheFileIsDropped()
{
    const QByteArrayList a{"AA", "10.0.0.1", "0", "ann", "1", "2", "eth0"};
    // The second host has only three of its seven lines.
    WritePlain(m_path, LinesWithHosts(2, {a, {"BB", "10.0.0.2", "0"}}));
    TDaten daten;
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->HostCount(), 1);
    QCOMPARE(daten.Lock()->Hosts()[0].HostDevice, QByteArray("eth0"));
}

void TestConfig::negativeCountReadsNoRows()
{
    // A count of -3 reads no rows and consumes no lines, so the interval (45) and MacNameFile
    // after it are still read.
    QByteArrayList lines = LinesWithHosts(-3, {}) + kEmptyTail;
    WritePlain(m_path, lines);
    TDaten daten;
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->HostCount(), 0);
    QCOMPARE(daten.Lock()->Settings().ExportIntervalSec, 45);
    QCOMPARE(daten.Lock()->Settings().MacNameFile, QByteArray("list.txt"));
}

void TestConfig::missingFileKeepsTheDefaults()
{
    TDaten daten;
    daten.LoadConfig(m_path);
    QCOMPARE(daten.Lock()->Settings().ExportIntervalSec, 30);
    QVERIFY(daten.Lock()->Settings().ExportDetailed);
    QCOMPARE(daten.Lock()->Settings().DbName, QByteArray("tarvik"));
    QCOMPARE(daten.Lock()->HostCount(), 0);
    QVERIFY(daten.Lock()->Clients().isEmpty());
}

void TestConfig::controlBytesInValuesAreWrittenAsSpaces()
{
    TDaten daten;
    daten.Lock()->AddHostRow(Ip("10.0.0.1"), "AA", "eth0");
    // Tab, CR and LF each become one space: "Max\tMuster\r\nmann" reads back as "Max Muster
    // mann", with two spaces for CR LF.
    daten.Lock()->HostRowAt(0).HostName = "Max\tMuster\r\nmann";
    daten.Lock()->Settings().DbHost = "db\nhost";
    QVERIFY(daten.SaveConfig(m_path));
    TDaten loaded;
    loaded.LoadConfig(m_path);
    QCOMPARE(loaded.Lock()->Hosts()[0].HostName, QByteArray("Max Muster  mann"));
    QCOMPARE(loaded.Lock()->Settings().DbHost, QByteArray("db host"));
    // A raw line feed in DbHost would have added a line and shifted every later value.
    QCOMPARE(loaded.Lock()->Settings().MacNameViaHttp, true); // the lines after it still line up
    QCOMPARE(daten.Lock()->Hosts()[0].HostName,
             QByteArray("Max\tMuster\r\nmann")); // memory as it was
}

void TestConfig::writeReplacesTheFileForItsOwnerOnly()
{
    {
        QFile old(m_path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than nothing");
        // The old file is readable by group and others; the save must not carry that over.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadOther | QFileDevice::ReadGroup);
    }
    TDaten daten;
    daten.Lock()->Settings().DbPassword = "topsecret";
    QVERIFY(daten.SaveConfig(m_path));
    // After the save, group read, other read and other write are all clear.
    QCOMPARE(QFile(m_path).permissions() &
                 (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(ReadPlain(m_path).value(5), QByteArray("topsecret"));
    // No temporary file is left beside the saved one.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("tarvik.cfg")});
}

void TestConfig::failedWriteChangesNothing()
{
    TDaten daten;
    daten.Lock()->Settings().DbName = "first";
    QVERIFY(daten.SaveConfig(m_path));
    const QString locked = m_dir->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    QString whyNot;
    // A folder at that path makes the save fail with a reason; the settings in memory stay as they
    // were.
    QVERIFY(!daten.SaveConfig(locked, &whyNot)); // a folder stands where the file should be
    QVERIFY(!whyNot.isEmpty());
    QCOMPARE(daten.Lock()->Settings().DbName, QByteArray("first"));
    daten.Lock()->Settings().DbName = "second";
    QVERIFY(daten.SaveConfig(m_path)); // the next write tries again
    QCOMPARE(ReadPlain(m_path).value(6), QByteArray("second"));
}

void TestConfig::tallyOfReplacedHostsIsKeptAfterTheEndLine()
{
    TDaten daten;
    // 3000000000 is beyond the 32-bit signed range.
    daten.Lock()->RestoreReplacedHosts(7, 1500, 3000000000);
    QVERIFY(daten.SaveConfig(m_path));
    const QByteArrayList lines = ReadPlain(m_path);
    // Readers of the original layout stop at the end line; what follows is read by name.
    QCOMPARE(lines.indexOf("Ende Config File"), 23);
    QCOMPARE(lines.mid(24), (QByteArrayList{"ReplacedHosts=7", "ReplacedUpBytes=1500",
                                            "ReplacedDownBytes=3000000000"}));
    TDaten after;
    QCOMPARE(after.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    QCOMPARE(after.Lock()->LimitCounts().HostsReplaced, 7u);
    QCOMPARE(after.Lock()->LimitCounts().ReplacedUpBytes, 1500);
    QCOMPARE(after.Lock()->LimitCounts().ReplacedDownBytes, 3000000000);

    // Lines this version does not know, or cannot read, change nothing.
    WritePlain(m_path,
               lines.mid(0, 24) + QByteArrayList{"Later=1", "no equals", "ReplacedHosts=x"});
    TDaten later;
    QCOMPARE(later.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    // None of the three lines sets anything, and the load still counts as Read.
    QCOMPARE(later.Lock()->LimitCounts(), TTables::TLimitCounts{});
}

void TestConfig::fileFarLargerThanTheTablesIsKeptAsideUnread()
{
    {
        QFile big(m_path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The loop writes 1 MiB blocks until the total passes kConfigLimit, so the file ends up
        // just over the limit.
        const QByteArray block(1024 * 1024, '\n'); // line feeds: the most lines per byte
        for (qint64 written = 0; written <= kConfigLimit; written += block.size())
            QCOMPARE(big.write(block), block.size());
    }
    TDaten daten;
    const TConfigRead read = daten.LoadConfig(m_path);
    QCOMPARE(read.Outcome, TReadOutcome::Damaged);
    QCOMPARE(read.KeptAs, m_path + QStringLiteral(".damaged"));
    // All settings are still the defaults.
    QCOMPARE(daten.Settings(), TSettings{}); // nothing of it was read
    QVERIFY(QFileInfo(read.KeptAs).size() > kConfigLimit);
}

// A file the release before typed rows wrote, of a collector that had met more than 20,000
// hosts (the tally after the end line), with names in UTF-8 and Latin-1 and wireless clients:
// read and written back, it is the same file byte for byte, but for the two times that are
// not restored (each host's last traffic, each client's last report), which read back as 0.
void TestConfig::releaseFileIsWrittenBackByteForByte()
{
    // The fixture is stored compressed in Qt's qCompress format.
    QFile fixture(QStringLiteral(TARVIK_TEST_DATA "/release-3.0-20000-hosts-tally.cfg.qz"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray release = qUncompress(fixture.readAll());
    QVERIFY(!release.isEmpty());
    {
        QFile out(m_path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(release);
    }
    TDaten daten;
    const TConfigRead read = daten.LoadConfig(m_path);
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    QVERIFY(read.Unread.empty());
    // The read fills the host table to its limit and restores the tally from after the end line.
    QCOMPARE(daten.Lock()->HostCount(), TTables::kHostLimit);
    QCOMPARE(daten.Lock()->LimitCounts().HostsReplaced, 50u);
    QVERIFY(daten.SaveConfig(m_path));

    // The expected lines start as the fixture's own plain lines; only the two times not restored
    // are then set to "0".
    QByteArrayList expected = SplitConfigLines(PlainConfigText(release));
    const int hosts = expected[8].toInt();
    for (int host = 0; host < hosts; ++host)
        expected[9 + 7 * host + 2] = "0";    // HostLastTraffic
    qsizetype at = 9 + 7 * qsizetype(hosts); // past the hosts, over the four lists
    for (int list = 0; list < 4; ++list)
        at += 1 + expected[at].toInt();
    // After these five lines `at` stands on the client count.
    at += 5; // interval, two ports, two switches
    const int clients = expected[at].toInt();
    QVERIFY(clients > 0);
    for (int client = 0; client < clients; ++client)
        expected[at + 1 + 6 * client + 4] = "0"; // ClientLastSeen
    QFile written(m_path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The expected file is built by ConfigFileBytes from the plain text, so it has the scrambling
    // and CR LF endings SaveConfig writes.
    QCOMPARE(written.readAll(), ConfigFileBytes(expected.join('\n')));
}

void TestConfig::unreadableValuesAreNamedAndReadAsZero()
{
    const QByteArrayList a{"AA", "10.0.0.1", "0", "ann", "many", "2", "eth0"};
    const QByteArrayList b{"BB", "10.0.0.1O", "0", "bob", "3", "4x", "eth1"};
    // An empty address gives no address but is not listed as unread.
    const QByteArrayList c{"CC", "", "0", "cid", "5", "6", "eth2"};
    WritePlain(m_path, LinesWithHosts(3, {a, b, c}) + kEmptyTail);
    TDaten daten;
    const TConfigRead read = daten.LoadConfig(m_path);
    // The whole file is read; the values that are no number or address are 0 (or no
    // address), named, and the file is kept aside before a save can replace it.
    QCOMPARE(read.Outcome, TReadOutcome::Read);
    // Hosts are named from 1, in file order, and unread values are listed in the order they are
    // met.
    QCOMPARE(read.Unread, (std::vector<TUnreadValue>{{"host 1", "HostDownBytes", "many"},
                                                     {"host 2", "HostIp", "10.0.0.1O"},
                                                     {"host 2", "HostUpBytes", "4x"}}));
    QCOMPARE(read.KeptAs, m_path + QStringLiteral(".damaged"));
    const auto tables = daten.Lock();
    QCOMPARE(tables->HostCount(), 3);
    QCOMPARE(tables->Hosts()[0].HostDownBytes, 0);
    // The readable values beside an unreadable one are still taken.
    QCOMPARE(tables->Hosts()[0].HostUpBytes, 2);
    QCOMPARE(tables->Hosts()[1].HostIp, TAddress());
    QCOMPARE(tables->Hosts()[1].HostDownBytes, 3);
    QCOMPARE(tables->Hosts()[2].HostIp, TAddress()); // an empty address line is no address
    QCOMPARE(tables->Settings().MacNameFile, QByteArray("list.txt")); // read on to the end
    const QString text = ErrorText::ConfigValuesUnread(read.Unread, read.KeptAs);
    QVERIFY2(text.contains(QStringLiteral("host 1 HostDownBytes \"many\"")), qPrintable(text));
    QVERIFY2(text.contains(read.KeptAs), qPrintable(text));
}

void TestConfig::settingsAfterTheEndLineAreReadByName()
{
    // Every setting of the original layout has its place; a setting added since goes after
    // the end line as "name=value", where older releases do not look.
    QSet<QByteArray> names;
    // Every setting name must be unique, or a name=value line would set two fields.
    for (const TSettingField& field : SettingFields()) {
        QVERIFY2(!names.contains(field.Name), field.Name);
        names.insert(field.Name);
    }
    QByteArrayList lines = LinesWithHosts(0, {}) + kEmptyTail;
    lines << "ReplacedHosts=2"
          << "ExportIntervalSec=77"; // a setting of the original layout is not read twice
    WritePlain(m_path, lines);
    TDaten daten;
    QCOMPARE(daten.LoadConfig(m_path).Outcome, TReadOutcome::Read);
    QCOMPARE(daten.Lock()->Settings().ExportIntervalSec, 45);
    QCOMPARE(daten.Lock()->LimitCounts().HostsReplaced, 2u);
}

QTEST_APPLESS_MAIN(TestConfig)
#include "test_config.moc"
