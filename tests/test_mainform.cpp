// The main window's refresh puts the computed view into its controls: labels, grids,
// chart and the error line. The window is not shown, so it opens no port.
#include "Printers.h"
#include "TestClock.h"
#include "app/Mainfile.h"
#include "service/Collector.h"
#include "view/BarChart.h"
#include "view/Grid.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

namespace {
// Returns the text of the QLabel child with this object name. If no such label exists it returns
// "<no name>" instead, so the comparison fails with the label's name in its message rather than on
// a null pointer.
QString TextOf(const TMainForm& form, const char* name)
{
    const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
}

// Row count of the TProfGrid child with this object name, as the last refresh filled it.
int RowsOf(const TMainForm& form, const char* name)
{
    return form.findChild<TProfGrid*>(QString::fromLatin1(name))->RowCount();
}
} // namespace

class TestMainForm : public QObject {
    Q_OBJECT
private slots:
    void emptyTablesShowZeros();
    void tablesReachTheControls();
    void flowsDroppedAtTheQueueLimitAreShown();
};

void TestMainForm::emptyTablesShowZeros()
{
    // The clock stands at 15:30, so every age the refresh computes is the same on each run.
    const TestClock clock(QTime(15, 30));
    TDaten daten(clock.Source());
    TCollector collector(daten);
    TMainForm form(daten, collector);
    QCOMPARE(form.windowTitle(), QStringLiteral("Tarvik V5 & Pemlo Capture"));
    // Only a refresh fills the labels; building the form leaves them empty.
    QCOMPARE(TextOf(form, "CoolLabel2"), QString()); // nothing before the first tick
    // The timer slot is called directly, one refresh per call, so the test never waits on a real
    // timer.
    form.TimerShowingTimer();
    QCOMPARE(TextOf(form, "CoolLabel2"), QStringLiteral("Upload = 0.000 MB Download = 0.000 MB"));
    QCOMPARE(TextOf(form, "CoolLabel15"), QStringLiteral("0 routers"));
    QCOMPARE(TextOf(form, "CoolLabel7"), QStringLiteral("0/0 User"));
    QCOMPARE(TextOf(form, "CoolLabel14"), QStringLiteral("0/0"));
    QCOMPARE(RowsOf(form, "ProfGrid1"), 0);
    QVERIFY(form.findChild<TBarChart*>(QStringLiteral("Chart1"))->Bars().empty());
}

void TestMainForm::tablesReachTheControls()
{
    const TestClock clock(QTime(15, 30));
    TDaten daten(clock.Source());
    // With 10.0 as the local subnet, both 10.0.0.x hosts below count as users.
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    {
        // The lock lives only in this block and is released before the collector and form are
        // built and read the tables.
        const auto tables = daten.Lock();
        tables->AddRouterRow(
            TRouterRow{Ip("192.168.1.1"), 5000, QTime(12, 0, 1), 5500000, 1572864, 5030, 0, {}, 0});
        tables->AddHostRow(Ip("10.0.0.1"), "00:00:0C:01:02:03", "eth0");
        tables->AddHostRow(Ip("10.0.0.2"), "00:00:0C:01:02:04", "eth0");
        tables->HostRowAt(1).HostLastSeen = 0; // offline, hidden under "only Online User"
        tables->AddOrUpdateClientRow("AA:BB:CC:DD:EE:FF", "-50", Ip("192.168.1.1"), "wds");
    }
    TCollector collector(daten);
    TMainForm form(daten, collector);
    form.TimerShowingTimer();
    QCOMPARE(TextOf(form, "CoolLabel2"), QStringLiteral("Upload = 1.500 MB Download = 5.245 MB"));
    QCOMPARE(TextOf(form, "CoolLabel15"), QStringLiteral("1 routers"));
    // The label shows users listed over all users: the offline host counts in the total but is
    // hidden.
    QCOMPARE(TextOf(form, "CoolLabel7"), QStringLiteral("1/2 User"));
    QCOMPARE(TextOf(form, "CoolLabel14"), QStringLiteral("1/1"));
    QCOMPARE(RowsOf(form, "ProfGrid1"), 1);
    QCOMPARE(RowsOf(form, "ProfGrid2"), 1);
    QCOMPARE(RowsOf(form, "ProfGrid3"), 1);
    const std::vector<TBarChart::Bar>& bars =
        form.findChild<TBarChart*>(QStringLiteral("Chart1"))->Bars();
    // One bar for the router's upload and one for its download.
    QCOMPARE(bars.size(), size_t(2));
    QCOMPARE(bars[1].Label, QStringLiteral("5.00"));

    // Unchecking this box lifts the online-only filter for the next refresh, so the offline host
    // appears and both rows count as listed.
    form.findChild<QCheckBox*>(QStringLiteral("CoolCheckRadioBox1"))->setChecked(false);
    form.TimerShowingTimer();
    QCOMPARE(RowsOf(form, "ProfGrid2"), 2);
    QCOMPARE(TextOf(form, "CoolLabel7"), QStringLiteral("2/2 User"));
}

void TestMainForm::flowsDroppedAtTheQueueLimitAreShown()
{
    const TestClock clock(QTime(15, 30));
    TDaten daten(clock.Source());
    TCollector collector(daten);
    TMainForm form(daten, collector);
    form.TimerShowingTimer();
    // The label has no suffix while nothing has been dropped.
    QCOMPARE(TextOf(form, "CoolLabel10"), QStringLiteral("mySQL Traffic Export"));
    {
        const auto tables = daten.Lock();
        // This queues three flows more than the queue holds, so exactly three are dropped and
        // named in the label.
        for (qsizetype i = 0; i < TTables::kExportQueueLimit + 3; ++i)
            tables->QueueForExport(FlowRecord{});
    }
    form.TimerShowingTimer();
    QCOMPARE(TextOf(form, "CoolLabel10"),
             QStringLiteral("mySQL Traffic Export (3 flows dropped: queue full)"));
}

// The form is a widget, so the test needs the QApplication that QTEST_MAIN creates.
QTEST_MAIN(TestMainForm)
#include "test_mainform.moc"
