// The data module: new tables, host and client row operations, host ids, the flow log
// ring, the export queue, and the lock rule.
#include "Printers.h"
#include "TestClock.h"
#include "core/Data.h"

#include <QTest>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

// What the compiler refuses: tables made outside the data module or copied out of it, and
// the whole tables taken from a handle that ends with its statement.
template <typename Handle>
concept GivesTablesWhenTemporary = requires(Handle&& handle)
{
    *std::move(handle);
};
// The concept checks dereferencing a named const handle. It is asserted alongside the temporary
// form on the same handle type, so refusing the temporary cannot pass just because the handle has
// no dereference at all.
template <typename Handle>
concept GivesTablesWhenNamed = requires(const Handle& handle)
{
    *handle;
};
// TTables cannot be built straight from a TimeSource here, so a test can only reach tables through
// a TDaten's lock.
static_assert(!std::is_constructible_v<TTables, TimeSource>);
static_assert(!std::is_copy_constructible_v<TTables> && !std::is_copy_assignable_v<TTables>);
static_assert(GivesTablesWhenNamed<TDaten::Locked<TTables>>);
// Together with the named check, this means `*daten.Lock()` does not compile. A named handle such
// as `tables` below is the only way in.
static_assert(!GivesTablesWhenTemporary<TDaten::Locked<TTables>>);
// The read-only handle from a const TDaten obeys the same rule.
static_assert(!GivesTablesWhenTemporary<TDaten::Locked<const TTables>>);
// No copy of a handle can exist, so a held lock has exactly one owner.
static_assert(!std::is_copy_constructible_v<TDaten::Locked<TTables>>);

// QTest runs each private slot as one test case.
class TestData : public QObject {
    Q_OBJECT
private slots:
    void newModuleHasDefaultsAndFullFlowLog();
    void addingADuplicateHostKeepsTheFirstAsTheOneFound();
    void deletingARowKeepsTheOtherRowsWhole();
    void deletingOutsideTheTableChangesNothing();
    void hostIdsFollowTheirRowsAndFindDuplicates();
    void updatingAClientKeepsItsNameAndMac();
    void updatingAClientChangesTheLastRowWithItsMac();
    void clearingEmptyTablesLeavesThemEmpty();
    void flowLogKeepsTheLast400RecordsOldestFirst();
    void exportQueueIsTakenFromTheFront();
    void subtractingExportedBytesKeepsWhatCameSince();
    void settingsAndListsAreReplacedWhole();
    void takingTheLockTwiceStopsWithAMessage();
};

void TestData::newModuleHasDefaultsAndFullFlowLog()
{
    // A const TDaten is enough for Settings() and Lock(). Comparing with TSettings{} and then
    // field by field pins the actual default values, not just agreement with the struct.
    const TDaten daten;
    QCOMPARE(daten.Settings(), TSettings{});
    const TSettings& s = daten.Settings();
    QCOMPARE(s.ExportIntervalSec, 30);
    QVERIFY(s.ExportDetailed);
    QVERIFY(!s.ExportEnabled);
    QVERIFY(s.MacNameViaHttp);
    QCOMPARE(s.DbUser, QByteArray("user"));
    QCOMPARE(s.DbName, QByteArray("tarvik"));
    QCOMPARE(s.DbPort, QByteArray("3306"));
    QCOMPARE(s.FlowPort, QByteArray("2055"));
    QCOMPARE(s.StationPort, QByteArray("2056"));
    QCOMPARE(TDaten::VersionText, QByteArray("Version 3.0 (Onyra >V21b)"));
    const auto tables = daten.Lock();
    QCOMPARE(tables->HostCount(), 0);
    QVERIFY(tables->Routers().isEmpty());
    QVERIFY(tables->Clients().isEmpty());
    QCOMPARE(tables->NetworkLists(), TNetworkLists{});
    QCOMPARE(tables->ExportQueueSize(), 0);
    // Every one of the kFlowLogRows slots starts empty, and FlowLogRecord gives an empty optional
    // for an unfilled slot.
    for (int row = 0; row < TDaten::kFlowLogRows; ++row)
        QVERIFY(!tables->FlowLogRecord(row));
}

void TestData::addingADuplicateHostKeepsTheFirstAsTheOneFound()
{
    // At 06:00 a new row's HostLastSeen is 6/24 = 0.25 of the day, which the expected row below
    // relies on.
    TestClock clock(QTime(6, 0));
    TDaten daten(clock.Source());
    const auto tables = daten.Lock();
    tables->AddHostRow(Ip("10.0.0.1"), "AA", "eth0");
    tables->AddHostRow(Ip("10.0.0.2"), "BB", "eth1");
    tables->AddHostRow(Ip("10.0.0.1"), "CC", "eth2");
    QCOMPARE(tables->HostCount(), 3);
    // FindHost gives the first row holding the address, or -1.
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), 0);
    QCOMPARE(tables->FindHost(Ip("10.0.0.2")), 1);
    QCOMPARE(tables->FindHost(Ip("10.0.0.3")), -1);
    THostRow added;
    added.HostIp = Ip("10.0.0.1");
    added.HostMac = "CC";
    added.HostDevice = "eth2";
    added.HostLastSeen = 0.25;
    QCOMPARE(tables->Hosts()[2], added);

    tables->DeleteHostRow(0);
    // Deleting row 0 shifted the duplicate from row 2 to row 1.
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), 1); // the later duplicate is found now
}

void TestData::deletingARowKeepsTheOtherRowsWhole()
{
    TDaten daten;
    const auto tables = daten.Lock();
    tables->AddHostRow(Ip("10.0.0.1"), "AA", "eth0");
    tables->AddHostRow(Ip("10.0.0.2"), "BB", "eth1");
    tables->AddHostRow(Ip("10.0.0.3"), "CC", "eth2");
    // HostRowAt hands back a writable row. The name set here checks that fields AddHostRow never
    // sets survive the shift.
    tables->HostRowAt(2).HostName = "carol";
    const THostRow second = tables->Hosts()[1];
    const THostRow third = tables->Hosts()[2];
    tables->DeleteHostRow(0);
    QCOMPARE(tables->Hosts(), (QList<THostRow>{second, third}));
    QCOMPARE(tables->FindHost(Ip("10.0.0.3")), 1);
}

void TestData::deletingOutsideTheTableChangesNothing()
{
    TDaten daten;
    const auto tables = daten.Lock();
    tables->AddHostRow(Ip("10.0.0.1"), "AA", "eth0");
    // Row 1 is one past the end of a one-row table, and -1 is negative. Both deletes are no-ops.
    tables->DeleteHostRow(1);
    tables->DeleteHostRow(-1);
    QCOMPARE(tables->HostCount(), 1);
}

void TestData::hostIdsFollowTheirRowsAndFindDuplicates()
{
    TDaten daten;
    const auto tables = daten.Lock();
    for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.1", "10.0.0.3", "10.0.0.1"})
        tables->AddHostRow(Ip(ip), "", "");
    const quint64 fourth = tables->HostIdAt(3);
    tables->DeleteHostRow(1);
    QCOMPARE(tables->HostRowOfId(fourth), 2); // moved up with its row
    tables->DeleteHostRow(0);
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), 0); // the next row with the address
    tables->DeleteHostRow(0);
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), 1);
    QCOMPARE(tables->HostRowOfId(fourth), 0);
    tables->DeleteHostRow(1);
    QCOMPARE(tables->FindHost(Ip("10.0.0.1")), -1);
    QCOMPARE(tables->FindHost(Ip("10.0.0.2")), -1);
    QCOMPARE(tables->FindHost(Ip("10.0.0.3")), 0);

    // The index answers as a scan for the first row would, whatever was removed.
    tables->ReplaceHostTable({});
    // A fixed seed makes the 3000 steps repeat exactly. With only 40 addresses, duplicates and
    // deleted first occurrences are common.
    std::srand(7);
    for (int step = 0; step < 3000; ++step) {
        // About one step in three deletes a random row, but only when the table has rows.
        // Otherwise it adds a row.
        if (tables->HostCount() > 0 && std::rand() % 3 == 0) {
            tables->DeleteHostRow(std::rand() % tables->HostCount());
        } else {
            tables->AddHostRow(TAddress::V4(0x0A000000u + quint32(std::rand() % 40)), "", "");
        }
        const TAddress probe = TAddress::V4(0x0A000000u + quint32(std::rand() % 40));
        int scanned = -1;
        // The loop stops at the first match because scanned becomes non-negative, matching
        // FindHost's first-row rule.
        for (int row = 0; row < tables->HostCount() && scanned < 0; ++row)
            scanned = tables->Hosts()[row].HostIp == probe ? row : -1;
        QCOMPARE(tables->FindHost(probe), scanned);
    }
}

void TestData::updatingAClientKeepsItsNameAndMac()
{
    // 12:00 gives a last-seen value of 0.5, and 18:00 later gives 0.75.
    TestClock clock(QTime(12, 0));
    TDaten daten(clock.Source());
    const auto tables = daten.Lock();
    tables->AddOrUpdateClientRow("AA:BB", "-60", Ip("10.0.0.1"), "hall");
    QCOMPARE(tables->Clients(),
             QList<TClientRow>{(TClientRow{"-60", "AA:BB", 0.5, Ip("10.0.0.1"), "", "hall"})});
    tables->ClientRowAt(0).ClientName = "alice";
    clock.Set(QTime(18, 0));
    // The update replaces RSSI, last-seen, IP and the last field, but keeps the name set by hand
    // and the MAC itself.
    tables->AddOrUpdateClientRow("AA:BB", "-50", Ip("10.0.0.2"), "wds");
    QCOMPARE(tables->Clients(),
             QList<TClientRow>{(TClientRow{"-50", "AA:BB", 0.75, Ip("10.0.0.2"), "alice", "wds"})});
}

void TestData::updatingAClientChangesTheLastRowWithItsMac()
{
    TDaten daten;
    const auto tables = daten.Lock();
    // Rows 0 and 2 share MAC "AA". Only row 2, the last, takes the update, and no row is added.
    tables->ReplaceClientTable({TClientRow{"-1", "AA", 0, Ip("10.0.0.1"), "", ""},
                                TClientRow{"-2", "BB", 0, Ip("10.0.0.1"), "", ""},
                                TClientRow{"-3", "AA", 0, Ip("10.0.0.1"), "", ""}});
    tables->AddOrUpdateClientRow("AA", "-9", Ip("10.0.0.2"), "x");
    QCOMPARE(tables->Clients()[0].ClientRssi, QByteArray("-1"));
    QCOMPARE(tables->Clients()[2].ClientRssi, QByteArray("-9"));
    QCOMPARE(tables->Clients().size(), 3);
}

void TestData::clearingEmptyTablesLeavesThemEmpty()
{
    TDaten daten;
    const auto tables = daten.Lock();
    // Clearing tables that are already empty must be a no-op, and the second round clears filled
    // tables.
    tables->ClearRouterTable();
    tables->ClearClientTable();
    QVERIFY(tables->Routers().isEmpty());
    QVERIFY(tables->Clients().isEmpty());
    tables->AddOrUpdateClientRow("AA", "-1", Ip("10.0.0.1"), "");
    tables->AddRouterRow(TRouterRow{});
    tables->ClearRouterTable();
    tables->ClearClientTable();
    QVERIFY(tables->Routers().isEmpty());
    QVERIFY(tables->Clients().isEmpty());
}

void TestData::flowLogKeepsTheLast400RecordsOldestFirst()
{
    TDaten daten;
    const auto tables = daten.Lock();
    const auto record = [](quint32 n) {
        return FlowRecord{TAddress::V4(0x0A000000u + n), Ip("192.168.0.1"), quint16(n), 80,
                          qint64(n) * 10};
    };
    for (quint32 n = 1; n <= 3; ++n)
        tables->AppendToFlowLog(record(n));
    // With three records the log fills from the end: slots 397 to 399 hold records 1 to 3, and
    // slot 396 is still empty.
    QVERIFY(!tables->FlowLogRecord(396));
    QCOMPARE(tables->FlowLogRecord(397), std::optional(record(1)));
    QCOMPARE(tables->FlowLogRecord(399)->SrcPort, 3);

    for (quint32 n = 4; n <= 401; ++n)
        tables->AppendToFlowLog(record(n));
    // Record 401 pushed record 1 out: the log now runs from record 2 to record 401.
    QCOMPARE(tables->FlowLogRecord(0)->SrcPort, 2);
    QCOMPARE(tables->FlowLogRecord(399), std::optional(record(401)));
    QCOMPARE(tables->FlowLogRecord(399)->SrcAddr, Ip("10.0.1.145"));
}

void TestData::exportQueueIsTakenFromTheFront()
{
    TDaten daten;
    QVERIFY(daten.QueuedFlows(10).empty());
    // The byte count is 4294967295, the largest 32-bit unsigned value, so the queue must carry it
    // unchanged.
    const FlowRecord first{Ip("1.2.3.4"), Ip("5.6.7.8"), 1, 2, 4294967295};
    const FlowRecord second{Ip("1.2.3.5"), Ip("5.6.7.8"), 1, 2, 5};
    const FlowRecord third{Ip("2001:db8::6"), Ip("2001:db8::7"), 1, 2, 6};
    {
        // The block releases the lock before the TDaten calls below, which are made without a
        // handle.
        const auto tables = daten.Lock();
        for (const FlowRecord& flow : {first, second, third})
            tables->QueueForExport(flow);
    }
    QCOMPARE(daten.QueuedFlows(2), (std::vector<FlowRecord>{first, second}));
    QCOMPARE(daten.ExportQueueSize(), 3); // looking takes nothing away
    daten.DropQueuedFlows(2);
    QCOMPARE(daten.QueuedFlows(5), std::vector<FlowRecord>{third});
    // Asking to drop 5 when one flow remains empties the queue. ExportQueueDropped stays 0 after
    // these drops.
    daten.DropQueuedFlows(5);
    QCOMPARE(daten.ExportQueueSize(), 0);
    QCOMPARE(daten.ExportQueueDropped(), 0u);
}

void TestData::subtractingExportedBytesKeepsWhatCameSince()
{
    TDaten daten;
    {
        const auto tables = daten.Lock();
        // Row 0 is a filler, so deleting it later moves the counted host from row 1 to row 0.
        tables->AddHostRow(Ip("10.0.0.0"), "", "eth0");
        tables->AddHostRow(Ip("10.0.0.1"), "AA", "eth0");
        THostRow& host = tables->HostRowAt(1);
        host.HostCurrentUpBytes = 100;
        host.HostCurrentDownBytes = 200;
        host.HostUpBytes = 100;
        host.HostPortTraffic = "80:5";
    }
    // ReadHostRow returns the row with its id. That id, not the row index, is what the subtraction
    // uses after rows shift.
    const std::optional<THostEntry> read = daten.ReadHostRow(1);
    QVERIFY(read);
    QCOMPARE(read->Row.HostCurrentDownBytes, 200);
    {
        // Meanwhile: 50 more bytes up, and the row before it goes.
        const auto tables = daten.Lock();
        // 150 is the 100 read plus 50 bytes that arrived since the read.
        tables->HostRowAt(1).HostCurrentUpBytes = 150;
        tables->DeleteHostRow(0);
    }
    // Up becomes 150 - 100 = 50 and down becomes 200 - 200 = 0. The port traffic is cleared, and
    // the other fields stay as read.
    QVERIFY(daten.SubtractHostIntervalCounters(read->Id, 100, 200));
    THostRow expected = read->Row;
    expected.HostCurrentUpBytes = 50;
    expected.HostCurrentDownBytes = 0;
    expected.HostPortTraffic = "";
    QCOMPARE(daten.ReadHostRow(0)->Row, expected);
    QVERIFY(!daten.ReadHostRow(1));

    daten.Lock()->DeleteHostRow(0);
    // The subtraction reports false when no row has the id.
    QVERIFY(!daten.SubtractHostIntervalCounters(read->Id, 50, 0)); // the host is gone
}

void TestData::settingsAndListsAreReplacedWhole()
{
    TDaten daten;
    TSettings settings;
    settings.DbHost = "db";
    settings.ExportEnabled = true;
    daten.ReplaceSettings(settings);
    QCOMPARE(daten.Settings(), settings);
    // The test only needs the generation to differ after the lists are replaced, not by how much.
    const quint64 before = daten.Lock()->AddressGeneration();
    const TNetworkLists lists{{"10.1"}, {"10.0.0.9"}, {"10"}, {"192.168.1.1"}};
    daten.ReplaceNetworkLists(lists);
    QCOMPARE(daten.NetworkLists(), lists);
    QVERIFY(daten.Lock()->AddressGeneration() != before);
}

void TestData::takingTheLockTwiceStopsWithAMessage()
{
    // The nested call would deadlock on the plain mutex; it must stop loudly instead.
    int pipe[2];
    // The child is forked so that stopping on the nested lock ends only the child. The pipe
    // carries the child's stderr back to the test.
    QCOMPARE(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], STDERR_FILENO);
        TDaten daten;
        const auto tables = daten.Lock();
        // Settings() is called while `tables` still holds the lock, which is the nested lock under
        // test.
        daten.Settings();
        ::_exit(0);
    }
    ::close(pipe[1]);
    char message[200] = {};
    // The parent closed its write end, so read returns once the child's stderr closes. One byte is
    // kept back so the message stays zero-terminated.
    const ssize_t got = ::read(pipe[0], message, sizeof message - 1);
    ::close(pipe[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A signal ended the child: it never reached _exit(0).
    QVERIFY(WIFSIGNALED(status));
    QVERIFY(got > 0);
    QVERIFY2(QByteArray(message).contains("lock was taken twice"), message);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object. The moc include
// supplies the Q_OBJECT code for a class declared in this .cpp file.
QTEST_APPLESS_MAIN(TestData)
#include "test_data.moc"
