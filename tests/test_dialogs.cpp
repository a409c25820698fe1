// The main window's commands and its secondary windows, driven as a user drives them: the
// buttons and menus are clicked, fields typed into, questions answered in their message
// boxes; the tables, the settings and the configuration file show what happened.
#include "Printers.h"
#include "ShownProgram.h"
#include "dialogs/AlertsWindow.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Filter.h"
#include "dialogs/Protokoll.h"
#include "dialogs/Start.h"
#include "dialogs/UsageWindow.h"
#include "view/Grid.h"
#include "view/PortChart.h"

#include <QAction>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
// Background that the grids, the flow log's grid, the first memo and a host row's age colour must
// all show while black-and-white mode is on.
const QColor kSilver(192, 192, 192);
// Background that the three main grids must show again once colour mode is back.
const QColor kGridColour(144, 168, 204);

// The main window shown with its options, flow log and network windows, in a folder of
// its own (no splash: it starts at once), its timers moved by hand.
struct Program {
    // Looks up a control of the main window by type and object name through Named; callers use the
    // pointer at once, so any name they pass must exist on the form.
    template <typename Control> Control* Find(const char* name)
    {
        return Named<Control>(&Form, name);
    }
    TProfGrid* Grid(const char* name) { return Find<TProfGrid>(name); }
    // Reads a cell's display text through the grid's model, so rows come in the order the view
    // shows them: after a sort indicator is set, row 0 is the first row on screen.
    QString Cell(const char* grid, int row, int column)
    {
        return Grid(grid)->model()->index(row, column).data().toString();
    }
    // Collects one column from top to bottom, for RowCount rows, so one comparison can check both
    // a grid's contents and their order.
    QStringList Column(const char* grid, int column)
    {
        QStringList texts;
        for (int row = 0; row < Grid(grid)->RowCount(); ++row)
            texts << Cell(grid, row, column);
        return texts;
    }
    // A real mouse click runs the button's handler as a user's click would; if it opens a modal
    // window, the call returns only after that window has closed.
    void Click(const char* button) { QTest::mouseClick(Find<QPushButton>(button), Qt::LeftButton); }
    // Actions are triggered directly rather than through their menus; any message box they raise
    // blocks inside this call.
    void Trigger(const char* action) { Find<QAction>(action)->trigger(); }

    // Declared before the references below because members are initialised in declaration order;
    // those references reach into the program that Shown builds.
    ShownProgram Shown;
    TManualTickers& Timers = Shown.Timers;
    TDaten& Daten = Shown.Program->Daten;
    TMainForm& Form = Shown.Program->MainForm;
    TFormProtokoll& FlowLog = Shown.Program->FormProtokoll;
};

// Five local hosts 192.168.1.1 to .5 with 1 MB up each, two wireless clients, a router.
void Fill(Program& program)
{
    // The local subnet is set first, so that these hosts count as local users in the main window's
    // totals.
    program.Daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    const auto tables = program.Daten.Lock();
    for (int i = 1; i <= 5; ++i) {
        // Each host gets a MAC address ending in its own index, so rows can be told apart by MAC
        // as well as by address.
        tables->AddHostRow(TAddress::V4(0xC0A80100u + quint32(i)),
                           "00:00:00:00:00:0" + QByteArray::number(i), "eth0");
        // Uses index i - 1 because rows are appended in order to tables that start empty.
        THostRow& host = tables->HostRowAt(i - 1);
        // One megabyte up is above the limit that the "remove under 100 kB" command uses; the 2048
        // current bytes show as "2.000 kB" in the current-upload column.
        host.HostUpBytes = 1048576;
        host.HostCurrentUpBytes = 2048;
        // NowFraction counts in days, so five seconds is 5/86400 of a day.
        host.HostLastTraffic = tables->NowFraction() - 5.0 / 86400; // 5 s ago
    }
    // Two wireless clients with different signal strengths on the router's address; the wireless
    // grid's tests expect exactly these two rows.
    tables->AddOrUpdateClientRow("AA:00:00:00:00:01", "-50", Ip("192.168.1.254"), "hall");
    tables->AddOrUpdateClientRow("AA:00:00:00:00:02", "-70", Ip("192.168.1.254"), "hall");
    // The router's totals of 1 MB up and 2 MB down feed the router totals label, which the
    // special-function test expects to stay unchanged.
    TRouterRow router;
    router.RouterIp = Ip("192.168.1.254");
    router.RouterUpBytes = 1048576;
    router.RouterDownBytes = 2097152;
    router.RouterLastFlowTime = QTime(12, 0);
    tables->AddRouterRow(router);
}

// Types text into a field or memo over what it holds, lines separated by Return.
void TypeOver(QWidget* field, const QByteArrayList& lines)
{
    // The field gets focus first so the key events below go to it.
    field->setFocus();
    // Ctrl+A followed by Delete clears the field, so the typed text replaces what it held; an
    // empty list leaves the field empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Delete);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Return goes only between lines: {"10.1", ""} types "10.1" and then a single line break,
        // which is the "line break after the last" case.
        if (i > 0)
            QTest::keyClick(field, Qt::Key_Return);
        // Each byte becomes one character, so a Latin-1 byte such as \xe4 arrives as that single
        // letter.
        QTest::keyClicks(field, QString::fromLatin1(lines[i]));
    }
}

// Clicks a check box or radio button on its mark (a click beside its text misses it).
void Tick(QAbstractButton* button)
{
    // A point half the button's height in from its left and top edges falls on the mark at its
    // left end; the default click point, the centre, can fall on the text.
    const int middle = button->height() / 2;
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(middle, middle));
}

// Opens a modal window with a main-window button, lets edit work in it, then presses one
// of its buttons ("CoolBtn2" is "Save", "CoolBtn1" is "Close" in both dialogs).
void UseDialog(Program& program, const char* opener, const std::function<void(QDialog*)>& edit,
               const char* button)
{
    // The handler is registered before the click because the dialog's exec runs inside Click; it
    // runs once the modal window appears.
    WhenModalOpens([&](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        // Any modal window that is not a QDialog is left as it is.
        if (!dialog)
            return;
        edit(dialog);
        // Pressing the button by a real click runs the dialog's own save or close handler, as a
        // user's press would.
        QTest::mouseClick(Named<QPushButton>(dialog, button), Qt::LeftButton);
        if (dialog->isVisible()) // a failed check above: do not leave the test waiting
            dialog->reject();
    });
    // Returns only once the dialog has closed, so the caller's checks see what its button did.
    program.Click(opener);
}

// Opens the options dialog, which the main window's "CoolBtn2" shows.
void UseOptions(Program& program, const std::function<void(QDialog*)>& edit, const char* button)
{
    UseDialog(program, "CoolBtn2", edit, button);
}

// Opens the network dialog, which the main window's "CoolBtn4" shows.
void UseNetwork(Program& program, const std::function<void(QDialog*)>& edit, const char* button)
{
    UseDialog(program, "CoolBtn4", edit, button);
}

// A separate TDaten reads the configuration file afresh, so the result shows what was written to
// disk, not what the running program holds in memory.
TSettings SavedSettings()
{
    TDaten file;
    file.LoadConfig();
    return file.Settings();
}

// The Base role is the background of grids and memos, which the colour-mode test compares.
QColor Base(const QWidget* widget)
{
    return widget->palette().color(QPalette::Base);
}
} // namespace

// Each slot builds its own Program, so settings, tables and timers start fresh in every test and
// every data row.
class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    // The options dialog.
    void intervalIsStoredAsTyped_data();
    void intervalIsStoredAsTyped();
    void closeLeavesEverySetting();
    void fieldsFollowTheirSwitches();
    void shownOnlyFieldsAndMaskedPasswordsKeepTheirValues();
    void importAndExportFollowEveryClosing();
    void everySettingWithACaptionHasAControl();
    // The network dialog.
    void memoLinesBecomeTheLists_data();
    void memoLinesBecomeTheLists();
    void networkCloseLeavesTheLists();
    void emptyLocalNetworkIsPointedOut();
    // Commands on the grids.
    void selectedHostsAreRemovedAfterOneQuestion();
    void removalAskedNothingWithoutSelection();
    void specialFunctionsTellWhatTheyDid();
    void wirelessAndRouterListsAreClearedOnYesOnly();
    void blackAndWhiteModeAndBack();
    // The flow log window.
    void flowLogOpensOnEveryFlowOrOnAHost();
    void flowLogChartFollowsTheThreshold();
    void closingTheFlowLogStopsItsRefresh();
    void alertsWindowListsTheLastEvents();
    void usageHistoryOpensOnAHostsTraffic();
    // The splash window.
    void splashFadesInAndOutByItself();
    void splashOkWorksOnlyOnceOpaque();
};

// Text that is not a whole number is stored as 60; whole numbers, including 0 and negative ones,
// are stored as typed.
void TestDialogs::intervalIsStoredAsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    QTest::newRow("letters give 60") << QStringLiteral("abc") << 60;
    QTest::newRow("empty gives 60") << QString() << 60;
    QTest::newRow("a fraction gives 60") << QStringLiteral("2.5") << 60;
    QTest::newRow("0 as typed") << QStringLiteral("0") << 0;
    QTest::newRow("-5 as typed") << QStringLiteral("-5") << -5;
    QTest::newRow("a number") << QStringLiteral("45") << 45;
}

void TestDialogs::intervalIsStoredAsTyped()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    // Each data row runs with a fresh program, so each stored value comes only from that row's
    // typing.
    Program program;
    UseOptions(
        program,
        [&](QDialog* dialog) {
            // The field is open while export is on; its value is kept either way.
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox1"));
            TypeOver(Named<QLineEdit>(dialog, "CoolEdit7"), {typed.toLatin1()});
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox1"));
        },
        "CoolBtn2");
    // Checked both in memory and in the configuration file that "Save" writes.
    QCOMPARE(program.Daten.Settings().ExportIntervalSec, stored);
    QCOMPARE(SavedSettings().ExportIntervalSec, stored); // "Save" wrote the file
}

void TestDialogs::closeLeavesEverySetting()
{
    Program program;
    // Values that differ from the defaults, so that leaving them untouched can be told apart from
    // a reset.
    TSettings before = program.Daten.Settings();
    before.MacNameUrl = "http://127.0.0.1/names.txt";
    before.ExportIntervalSec = 25;
    program.Daten.ReplaceSettings(before);
    UseOptions(
        program,
        [](QDialog* dialog) {
            // A new URL, a new interval and a flipped switch, each of which "Close" must drop.
            TypeOver(Named<QLineEdit>(dialog, "CoolEdit1"), {"http://other"});
            TypeOver(Named<QLineEdit>(dialog, "CoolEdit7"), {"99"});
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox4"));
        },
        "CoolBtn1");
    QCOMPARE(program.Daten.Settings(), before);
    // "Close" writes no configuration file.
    QVERIFY(!QFile::exists(QStringLiteral("tarvik.cfg")));
    QString url;
    QString interval;
    // Opening the dialog again shows the stored values, not the edits that were dropped, so the
    // fields are filled from the settings each time it opens.
    UseOptions(
        program,
        [&](QDialog* dialog) {
            url = Named<QLineEdit>(dialog, "CoolEdit1")->text();
            interval = Named<QLineEdit>(dialog, "CoolEdit7")->text();
        },
        "CoolBtn1");
    QCOMPARE(url, QStringLiteral("http://127.0.0.1/names.txt"));
    QCOMPARE(interval, QStringLiteral("25"));
}

// The settings added since the original layout are made from the list: each has its control,
// which shows the setting and stores what is typed into it.
void TestDialogs::everySettingWithACaptionHasAControl()
{
    Program program;
    int made = 0;
    UseOptions(
        program,
        [&](QDialog* dialog) {
            // Fields without a caption have no control in the dialog and are skipped.
            for (const TSettingField& field : SettingFields()) {
                if (!field.Caption)
                    continue;
                if (std::holds_alternative<bool TSettings::*>(field.Member)) {
                    // A switch's box is ticked once, which flips its default; AnnouncePrivateMacs
                    // starts on and so ends off.
                    Tick(Named<QCheckBox>(dialog, field.Control)); // a switch: a check box
                    ++made;
                    continue;
                }
                auto* edit = Named<QLineEdit>(dialog, field.Control);
                // A failed check returns only from this lambda; UseDialog still presses "Save" and
                // closes the dialog.
                QVERIFY2(edit, field.Name);
                const bool number = std::holds_alternative<qint32 TSettings::*>(field.Member);
                // Numbers get "7"; text fields get their own name plus "-typed", so each stored
                // string shows which control it came from.
                TypeOver(edit, {number ? QByteArray("7") : QByteArray(field.Name) + "-typed"});
                ++made;
            }
        },
        "CoolBtn2");
    // Counts switches and edits together; at least seven captioned fields must have been reached.
    QVERIFY(made >= 7);
    const TSettings settings = program.Daten.Settings();
    QCOMPARE(settings.KeepDetailedDays, 7);
    QCOMPARE(settings.ReportSenders, QByteArray("ReportSenders-typed"));
    QCOMPARE(settings.WebHostNames, QByteArray("WebHostNames-typed"));
    QCOMPARE(settings.WebKeyFile, QByteArray("WebKeyFile-typed"));
    QCOMPARE(settings.BillingDay, 7);
    QCOMPARE(settings.AnnouncePrivateMacs, false); // on by default, ticked off
}

void TestDialogs::fieldsFollowTheirSwitches()
{
    Program program;
    TSettings settings;
    // Export starts on, so the database fields start enabled.
    settings.ExportEnabled = true;
    program.Daten.ReplaceSettings(settings);
    UseOptions(
        program,
        [](QDialog* dialog) {
            const auto box = [&](const char* name) { return Named<QAbstractButton>(dialog, name); };
            // Builds "name+" or "name-" for each control and joins them with spaces, so one
            // comparison checks the state of a whole group.
            const auto enabled = [&](std::initializer_list<const char*> names) {
                QByteArrayList states;
                for (const char* name : names)
                    states << name +
                                  QByteArray(Named<QWidget>(dialog, name)->isEnabled() ? "+" : "-");
                return states.join(' ');
            };
            // The controls of the MAC-name import: the first three edits open for the HTTP source,
            // CoolEdit8 opens for the file source, and CoolBtn3 stays enabled in each state
            // checked below.
            const auto http = {"CoolEdit1", "CoolEdit2", "CoolEdit3", "CoolEdit8", "CoolBtn3"};
            Tick(box("CoolCheckRadioBox4")); // MAC names on
            Tick(box("CoolCheckRadioBox6")); // from a file
            QCOMPARE(enabled(http), "CoolEdit1- CoolEdit2- CoolEdit3- CoolEdit8+ CoolBtn3+");
            Tick(box("CoolCheckRadioBox5")); // over HTTP
            // The two sources are radio buttons, so choosing HTTP clears the file choice.
            QVERIFY(!box("CoolCheckRadioBox6")->isChecked());
            QCOMPARE(enabled(http), "CoolEdit1+ CoolEdit2+ CoolEdit3+ CoolEdit8- CoolBtn3+");
            Tick(box("CoolCheckRadioBox4")); // MAC names off
            QCOMPARE(enabled(http), "CoolEdit1- CoolEdit2- CoolEdit3- CoolEdit8- CoolBtn3+");
            // With MAC names off, the source choice itself is disabled as well.
            QVERIFY(!box("CoolCheckRadioBox5")->isEnabled());

            // The export group; its names contain neither '+' nor '-', so counting those
            // characters in the joined string counts the enabled and disabled controls.
            const auto database = {"CoolEdit4",          "CoolEdit5",         "CoolEdit6",
                                   "CoolEdit9",          "CoolEdit10",        "CoolEdit7",
                                   "CoolCheckRadioBox2", "CoolCheckRadioBox3"};
            QCOMPARE(enabled(database).count('-'), 0);
            Tick(box("CoolCheckRadioBox1")); // export off
            QCOMPARE(enabled(database).count('+'), 0);
            Tick(box("CoolCheckRadioBox1")); // and on again
            QCOMPARE(enabled(database).count('-'), 0);
        },
        "CoolBtn1");
}

void TestDialogs::shownOnlyFieldsAndMaskedPasswordsKeepTheirValues()
{
    Program program;
    TSettings settings;
    settings.DbPassword = "s3cret pass";
    // One Latin-1 byte; after the round trip through the masked field, saving and reloading, it
    // must come back as the same byte.
    settings.MacNameHttpPassword = "p\xe4ss"; // Latin-1, as the file keeps it
    settings.DbPort = "3307";
    settings.FlowPort = "2055";
    settings.StationPort = "2056";
    program.Daten.ReplaceSettings(settings);
    UseOptions(
        program,
        [](QDialog* dialog) {
            // Both password fields mask their text, and saving must keep what they hold.
            for (const char* name : {"CoolEdit3", "CoolEdit6"})
                QCOMPARE(Named<QLineEdit>(dialog, name)->echoMode(), QLineEdit::Password);
            // The three port fields are read-only; keys typed into them are ignored.
            for (const char* name : {"CoolEdit10", "CoolEdit11", "CoolEdit12"}) {
                auto* field = Named<QLineEdit>(dialog, name);
                QVERIFY(field->isReadOnly());
                QTest::keyClicks(field, QStringLiteral("9")); // typing changes nothing
            }
            QCOMPARE(Named<QLineEdit>(dialog, "CoolEdit11")->text(), QStringLiteral("2055"));
        },
        "CoolBtn2");
    // Saving with untouched masked and read-only fields leaves every setting unchanged, both in
    // memory and in the file.
    QCOMPARE(program.Daten.Settings(), settings);
    QCOMPARE(SavedSettings(), settings);
}

void TestDialogs::importAndExportFollowEveryClosing()
{
    Program program;
    // ProgressBar2 counts down to the next MAC-name import, ProgressBar3 to the next export.
    auto* importBar = program.Find<QProgressBar>("ProgressBar2");
    auto* exportBar = program.Find<QProgressBar>("ProgressBar3");
    UseOptions(
        program,
        [](QDialog* dialog) {
            // MAC names on, read from a file.
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox4"));
            Tick(Named<QRadioButton>(dialog, "CoolCheckRadioBox6"));
        },
        "CoolBtn2");
    QVERIFY(program.Daten.Settings().MacNameEnabled);
    // Saving starts the import timer at once, without a restart.
    QVERIFY(program.Timers["TimerGetName"].IsActive());
    // One TimerShowing tick adds 1000 to a running countdown bar.
    QVERIFY(program.Timers["TimerShowing"].Fire());
    QCOMPARE(importBar->value(), 1000); // the countdown to the next import runs
    UseOptions(
        program,
        [](QDialog* dialog) {
            // MAC names off; export, off by default, is turned on with an interval of 7 and a
            // database address.
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox4"));
            Tick(Named<QCheckBox>(dialog, "CoolCheckRadioBox1"));
            TypeOver(Named<QLineEdit>(dialog, "CoolEdit7"), {"7"});
            TypeOver(Named<QLineEdit>(dialog, "CoolEdit4"), {"127.0.0.1"});
        },
        "CoolBtn2");
    // Turning import off resets its bar to 0 at once.
    QCOMPARE(importBar->value(), 0);
    QVERIFY(!program.Timers["TimerGetName"].IsActive());
    QVERIFY(program.Timers["TimerShowing"].Fire());
    QCOMPARE(importBar->value(), 0); // and it stays there
    // The export bar's maximum is the interval times 1000: 7 gives 7000.
    QCOMPARE(exportBar->maximum(), 7000);
    QCOMPARE(exportBar->value(), 1000); // the export's countdown runs
}

void TestDialogs::memoLinesBecomeTheLists_data()
{
    // entries is the stored LocalSubnets list; local and notLocal are addresses that
    // IsLocalAddress must accept or reject afterwards.
    QTest::addColumn<QByteArrayList>("typed");
    QTest::addColumn<QList<QByteArray>>("entries");
    QTest::addColumn<QByteArrayList>("local");
    QTest::addColumn<QByteArrayList>("notLocal");
    QTest::newRow("two subnets") << QByteArrayList{"192.168.1", "10.0"}
                                 << QList<QByteArray>{"192.168.1", "10.0"}
                                 << QByteArrayList{"192.168.1.20", "10.0.5.1"}
                                 << QByteArrayList{"192.168.10.1"};
    // The text is stored as typed but matches none of the given addresses, so entries are not
    // compared as plain text prefixes.
    QTest::newRow("a final point matches nothing")
        << QByteArrayList{"192.168.1."} << QList<QByteArray>{"192.168.1."} << QByteArrayList{}
        << QByteArrayList{"192.168.1.20"};
    QTest::newRow("a trailing space is kept")
        << QByteArrayList{"192.168.1 "} << QList<QByteArray>{"192.168.1 "} << QByteArrayList{}
        << QByteArrayList{"192.168.1.20"};
    QTest::newRow("an empty line between two is an entry")
        << QByteArrayList{"10.1", "", "10.2"} << QList<QByteArray>{"10.1", "", "10.2"}
        << QByteArrayList{"10.1.0.1", "10.2.0.1"} << QByteArrayList{"10.3.0.1"};
    QTest::newRow("a line break after the last adds none")
        << QByteArrayList{"10.1", ""} << QList<QByteArray>{"10.1"} << QByteArrayList{"10.1.0.1"}
        << QByteArrayList{};
    // Typing nothing empties the memo, which also removes the starting "172.16" entry.
    QTest::newRow("an emptied memo is an empty list")
        << QByteArrayList{} << QList<QByteArray>{} << QByteArrayList{}
        << QByteArrayList{"192.168.1.20"};
}

void TestDialogs::memoLinesBecomeTheLists()
{
    QFETCH(QByteArrayList, typed);
    QFETCH(QList<QByteArray>, entries);
    QFETCH(QByteArrayList, local);
    QFETCH(QByteArrayList, notLocal);
    Program program;
    // The starting lists: typing into CoolMemo3 must replace only LocalSubnets and leave
    // IgnoredAddresses as they were.
    program.Daten.ReplaceNetworkLists(
        {.IgnoredAddresses = {"10.9.9.9"}, .LocalSubnets = {"172.16"}});
    UseNetwork(
        program,
        [&](QDialog* dialog) { TypeOver(Named<QPlainTextEdit>(dialog, "CoolMemo3"), typed); },
        "CoolBtn2");
    const TNetworkLists lists = program.Daten.NetworkLists();
    QCOMPARE(lists.LocalSubnets, entries);
    QCOMPARE(lists.IgnoredAddresses, QList<QByteArray>{"10.9.9.9"}); // the others as shown
    const auto tables = program.Daten.Lock();
    for (const QByteArray& address : local)
        QVERIFY2(tables->IsLocalAddress(Ip(address.constData())), address.constData());
    for (const QByteArray& address : notLocal)
        QVERIFY2(!tables->IsLocalAddress(Ip(address.constData())), address.constData());
    // "Save" in the network dialog writes no configuration file.
    QVERIFY(!QFile::exists(QStringLiteral("tarvik.cfg"))); // saved later, with the tables
}

void TestDialogs::networkCloseLeavesTheLists()
{
    Program program;
    const TNetworkLists before{{"10.1"}, {"10.0.0.9"}, {"192.168.1"}, {"172.16.0.1"}};
    program.Daten.ReplaceNetworkLists(before);
    UseNetwork(
        program,
        [](QDialog* dialog) {
            // All four memos are overwritten before "Close", which must drop every edit.
            for (const char* memo : {"CoolMemo1", "CoolMemo2", "CoolMemo3", "CoolMemo4"})
                TypeOver(Named<QPlainTextEdit>(dialog, memo), {"1.2.3"});
        },
        "CoolBtn1");
    QCOMPARE(program.Daten.NetworkLists(), before);
    QString shown;
    UseNetwork(
        program,
        [&](QDialog* dialog) { shown = Named<QPlainTextEdit>(dialog, "CoolMemo4")->toPlainText(); },
        "CoolBtn1");
    QCOMPARE(shown, QStringLiteral("172.16.0.1"));
}

void TestDialogs::emptyLocalNetworkIsPointedOut()
{
    // A first start: hosts are reported, but without a local network nobody is counted.
    Program program;
    {
        const auto tables = program.Daten.Lock();
        for (const char* ip : {"192.168.1.1", "192.168.1.2", "192.168.1.3"})
            tables->AddHostRow(Ip(ip), "00:00:00:00:00:01", "eth0");
    }
    // Calling the refresh handler directly updates the labels at once, without waiting for its
    // timer.
    program.Form.TimerShowingTimer();
    auto* errors = program.Find<QLabel>("Label2");
    QVERIFY(errors->text().contains(QStringLiteral("enter it with \"Network\"")));
    // Local users over all hosts: none of the three is local while the subnet list is empty.
    QCOMPARE(program.Find<QLabel>("CoolLabel7")->text(), QStringLiteral("0/3 User"));
    UseNetwork(
        program,
        [](QDialog* dialog) {
            TypeOver(Named<QPlainTextEdit>(dialog, "CoolMemo3"), {"192.168.1"});
        },
        "CoolBtn2");
    program.Form.TimerShowingTimer();
    // The hosts are counted as local only after the collector's timer has run once; the refresh
    // alone would still show the old count.
    QVERIFY(program.Timers["TimerConditions"].Fire()); // the collector looks once a second
    QVERIFY(!errors->text().contains(QStringLiteral("Network")));
    QCOMPARE(program.Find<QLabel>("CoolLabel7")->text(), QStringLiteral("3/3 User"));
}

void TestDialogs::selectedHostsAreRemovedAfterOneQuestion()
{
    Program program;
    Fill(program);
    program.Form.TimerShowingTimer();
    TProfGrid* hosts = program.Grid("ProfGrid2");
    // Sorted by address, highest first, as a click on the header does.
    hosts->horizontalHeader()->setSortIndicator(HostColumn::Ip, Qt::DescendingOrder);
    QCOMPARE(program.Column("ProfGrid2", HostColumn::Ip).first(), QStringLiteral("192.168.1.5"));
    const auto clickRow = [&](int row, Qt::KeyboardModifiers modifiers) {
        // Clicks the centre of the row's MAC cell; rows are view rows after sorting, so 1, 3 and 4
        // are the .4, .2 and .1 hosts.
        const QRect cell = hosts->visualRect(hosts->model()->index(row, HostColumn::Mac));
        QTest::mouseClick(hosts->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    // A plain click selects one row; each Ctrl+click adds a row, so three rows end up selected.
    clickRow(1, Qt::NoModifier);      // 192.168.1.4
    clickRow(3, Qt::ControlModifier); // 192.168.1.2
    clickRow(4, Qt::ControlModifier); // 192.168.1.1

    // The answer is registered before the trigger because the question blocks inside it.
    std::shared_ptr<AnsweredBox> asked = AnswerNextBox(QMessageBox::No);
    program.Trigger("DieseIPentfernen1");
    QVERIFY(asked->Shown);
    // Answering No leaves all five hosts.
    QCOMPARE(program.Daten.Lock()->HostCount(), 5);

    asked = AnswerNextBox(QMessageBox::Yes);
    program.Trigger("DieseIPentfernen1");
    // The question names only the first selected address, yet all three selected hosts are
    // removed, leaving .5 and .3.
    QCOMPARE(asked->Text, QStringLiteral("You want to delete this ip?\n192.168.1.4"));
    QCOMPARE(asked->Icon, QMessageBox::Warning);
    // Plain text, so an address is shown exactly as it is and never read as markup.
    QCOMPARE(asked->Format, Qt::PlainText); // an address from outside, shown as it is
    program.Form.TimerShowingTimer();
    QCOMPARE(program.Column("ProfGrid2", HostColumn::Ip),
             (QStringList{u"192.168.1.5"_s, u"192.168.1.3"_s}));
}

void TestDialogs::removalAskedNothingWithoutSelection()
{
    Program program;
    Fill(program);
    program.Form.TimerShowingTimer();
    std::shared_ptr<AnsweredBox> asked = AnswerNextBox(QMessageBox::Yes);
    // With no row selected, the command asks nothing and removes nothing.
    program.Trigger("DieseIPentfernen1"); // a question would have been answered inside it
    QVERIFY(!asked->Shown);
    // The unused answer is stopped here, because no box came to take it.
    asked->StopWaiting();
    QCOMPARE(program.Daten.Lock()->HostCount(), 5);
}

void TestDialogs::specialFunctionsTellWhatTheyDid()
{
    Program program;
    Fill(program);
    // Host row 0 falls to 1000 bytes, below the 100 kB limit; the other four keep 1 MB, so four
    // remain.
    program.Daten.Lock()->HostRowAt(0).HostUpBytes = 1000; // a small host
    program.Form.TimerShowingTimer();
    // Captured to show that resetting the host counters leaves the router totals alone.
    const QString routerTotals = program.Find<QLabel>("CoolLabel2")->text();

    std::shared_ptr<AnsweredBox> told = AnswerNextBox(QMessageBox::Ok);
    program.Trigger("IPsentfernenmit100kB1");
    QCOMPARE(told->Text, QStringLiteral("all ip adresses with traffic<100 kb are deleted!"));
    QCOMPARE(told->Icon, QMessageBox::Information);
    QCOMPARE(program.Daten.Lock()->HostCount(), 4);
    told = AnswerNextBox(QMessageBox::Ok);
    // A second run finds nothing to remove but still shows its message.
    program.Trigger("IPsentfernenmit100kB1"); // nothing to remove: told all the same
    QVERIFY(told->Shown);

    told = AnswerNextBox(QMessageBox::Ok);
    program.Trigger("IPTrafficCounterauf0setzen1");
    QCOMPARE(told->Text, QStringLiteral("Traffic counter starts at 0!"));
    program.Form.TimerShowingTimer();
    // Upload and download fall to zero, but the current-upload column still shows 2.000 kB from
    // the 2048 current bytes, which the reset does not touch.
    QCOMPARE(program.Cell("ProfGrid2", 0, HostColumn::Ul), QStringLiteral("0.000 MB"));
    QCOMPARE(program.Cell("ProfGrid2", 0, HostColumn::Dl), QStringLiteral("0.000 MB"));
    QCOMPARE(program.Cell("ProfGrid2", 0, HostColumn::Cul), QStringLiteral("2.000 kB"));
    QCOMPARE(program.Find<QLabel>("CoolLabel2")->text(), routerTotals);

    told = AnswerNextBox(QMessageBox::Ok);
    // Removing all clients empties the host grid; the wireless grid is a separate list.
    program.Trigger("AlleClientsentfernen1");
    QCOMPARE(told->Text, QStringLiteral("All Clients are deleted!"));
    program.Form.TimerShowingTimer();
    QCOMPARE(program.Grid("ProfGrid2")->RowCount(), 0);
    QCOMPARE(program.Grid("ProfGrid3")->RowCount(), 2); // the wireless clients stay
}

void TestDialogs::wirelessAndRouterListsAreClearedOnYesOnly()
{
    Program program;
    Fill(program);
    program.Form.TimerShowingTimer();
    std::shared_ptr<AnsweredBox> asked = AnswerNextBox(QMessageBox::No);
    program.Trigger("clearWLanList1");
    QCOMPARE(asked->Text, QStringLiteral("Are you sure to clear the wlan client list?"));
    program.Form.TimerShowingTimer();
    // After "No" the wireless grid still holds both clients.
    QCOMPARE(program.Grid("ProfGrid3")->RowCount(), 2);
    asked = AnswerNextBox(QMessageBox::Yes);
    program.Trigger("clearWLanList1");
    program.Form.TimerShowingTimer();
    QCOMPARE(program.Grid("ProfGrid3")->RowCount(), 0);
    // CoolLabel14 counts the wireless clients; with the list cleared it reads zero of zero.
    QCOMPARE(program.Find<QLabel>("CoolLabel14")->text(), QStringLiteral("0/0"));

    asked = AnswerNextBox(QMessageBox::Yes);
    program.Trigger("deleteallrouters1");
    QCOMPARE(asked->Text, QStringLiteral("Are you sure to clear the router list?"));
    program.Form.TimerShowingTimer();
    QCOMPARE(program.Grid("ProfGrid1")->RowCount(), 0);
    // With the router list cleared, the router totals label falls to zero.
    QCOMPARE(program.Find<QLabel>("CoolLabel2")->text(),
             QStringLiteral("Upload = 0.000 MB Download = 0.000 MB"));
}

void TestDialogs::blackAndWhiteModeAndBack()
{
    Program program;
    Fill(program);
    program.Form.TimerShowingTimer();
    // The first host row's age colour is saved so it can be compared after switching back to
    // colour mode.
    const QVariant ageColour =
        program.Grid("ProfGrid2")->model()->index(0, 0).data(Qt::BackgroundRole);
    program.Click("CoolBtn5");
    // The button's text names the mode that a click would switch to.
    QCOMPARE(program.Find<QPushButton>("CoolBtn5")->text(), QStringLiteral("Color Mode"));
    program.Form.TimerShowingTimer();
    for (const char* grid : {"ProfGrid1", "ProfGrid2", "ProfGrid3"})
        QCOMPARE(Base(program.Grid(grid)), kSilver);
    // The separate flow log window is recoloured along with the main window.
    QCOMPARE(Base(Named<QWidget>(&program.FlowLog, "ProfGrid1")), kSilver);
    QCOMPARE(program.Grid("ProfGrid2")->palette().color(QPalette::Highlight),
             QColor(128, 128, 128));
    QCOMPARE(Base(program.Find<QWidget>("CoolMemo1")), kSilver);
    QCOMPARE(
        program.Grid("ProfGrid2")->model()->index(0, 0).data(Qt::BackgroundRole).value<QColor>(),
        kSilver);

    program.Click("CoolBtn5");
    QCOMPARE(program.Find<QPushButton>("CoolBtn5")->text(), QStringLiteral("B/W Mode"));
    program.Form.TimerShowingTimer();
    for (const char* grid : {"ProfGrid1", "ProfGrid2", "ProfGrid3"})
        QCOMPARE(Base(program.Grid(grid)), kGridColour);
    QCOMPARE(program.Grid("ProfGrid2")->palette().color(QPalette::Highlight),
             QColor(100, 137, 198));
    QCOMPARE(Base(program.Find<QWidget>("CoolMemo1")), QColor(122, 151, 194));
    // Back in colour mode, the row background returns to exactly the value saved earlier.
    QCOMPARE(program.Grid("ProfGrid2")->model()->index(0, 0).data(Qt::BackgroundRole), ageColour);
}

// A double click on a host's traffic (or its context command) opens its device's usage:
// bars in a unit that suits them, the value under the pointer, the period's totals.
void TestDialogs::usageHistoryOpensOnAHostsTraffic()
{
    Program program;
    Fill(program);
    program.Daten.Lock()->HostRowAt(1).HostUsageUpBytes = 3 * 1048576; // counted by its flows
    // Fired once before the window opens, so the 3 MB reaches the chart's last bar.
    QVERIFY(program.Timers["TimerHistoryLook"].Fire());
    program.Form.TimerShowingTimer();
    TFormUsage& usage = program.Shown.Program->FormUsage;
    TProfGrid* hosts = program.Grid("ProfGrid2");
    const QRect cell = hosts->visualRect(hosts->model()->index(1, HostColumn::Ul));
    // A single click selects the row first; the double click on its upload cell then opens the
    // usage window, not the flow log.
    QTest::mouseClick(hosts->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(hosts->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(usage.isVisible());
    QVERIFY(!program.FlowLog.isVisible());
    QCOMPARE(usage.windowTitle(), QStringLiteral("Usage of 00:00:00:00:00:02"));
    QCOMPARE(usage.Chart().Labels.size(), 24); // the last day by hour
    QCOMPARE(usage.Chart().Unit, QStringLiteral("MB"));
    QCOMPARE(usage.Chart().Up.back(), 3.0);
    // The axis top sits above the highest bar: 3 MB gives 5.
    QCOMPARE(usage.Chart().Top, 5.0);
    QVERIFY2(usage.PeriodText().startsWith(QStringLiteral("This period (since ")) &&
                 usage.PeriodText().endsWith(QStringLiteral(": 3.0 MB, the last one: 0 B")),
             qPrintable(usage.PeriodText()));
    auto* series =
        qobject_cast<QBarSeries*>(usage.findChild<QChartView*>()->chart()->series().value(0));
    QVERIFY(series);
    // Emitting hovered for the last bar, index 23, produces the same text that a pointer over it
    // would.
    emit series->hovered(true, 23, series->barSets().first());
    QVERIFY2(usage.HoverText().endsWith(QStringLiteral("up 3.0 MB, down 0 B")),
             qPrintable(usage.HoverText()));
    // The hour range gives 60 bars; the last one still holds the 3 MB.
    Tick(Named<QRadioButton>(&usage, "RangeHour"));
    QCOMPARE(usage.Chart().Labels.size(), 60);
    QCOMPARE(usage.Chart().Up.back(), 3.0);

    // Its second page: what the device talks to, heaviest first, without remote databases.
    {
        const auto tables = program.Daten.Lock();
        // A talk slot for the device, with two remotes: an IPv6 address on port 53 with 100 bytes
        // and an IPv4 address on port 443 with 5000 bytes.
        const int slot = tables->Talk().NewSlot("00:00:00:00:00:02");
        tables->Talk().Add(slot, Ip("2001:db8::1"), 53, 100);
        tables->Talk().Add(slot, Ip("198.51.100.1"), 443, 5000);
    }
    // Read when the page is shown, not with the chart's refresh while it is hidden.
    TProfGrid* remotes = Named<TProfGrid>(&usage, "TalkRemotes");
    // Refreshing while the first page is current leaves the remotes grid empty; switching to the
    // second page fills it.
    usage.Refresh();
    QCOMPARE(remotes->model()->rowCount(), 0);
    Named<QTabWidget>(&usage, "UsagePages")->setCurrentIndex(1);
    const auto text = [](TProfGrid* grid, int row, int column) {
        return grid->model()->index(row, column).data().toString();
    };
    QCOMPARE(remotes->model()->rowCount(), 2);
    // Heaviest first: 5000 bytes before 100.
    QCOMPARE(text(remotes, 0, 0), QStringLiteral("198.51.100.1"));
    // The second column shows "-" for this remote, and the networks grid shows "(unknown)".
    QCOMPARE(text(remotes, 0, 1), QStringLiteral("-"));
    QCOMPARE(text(remotes, 1, 0), QStringLiteral("2001:db8::1"));
    QCOMPARE(text(Named<TProfGrid>(&usage, "TalkPorts"), 0, 0), QStringLiteral("443"));
    QCOMPARE(text(Named<TProfGrid>(&usage, "TalkNetworks"), 0, 1), QStringLiteral("(unknown)"));
    // Switching to the period's totals still lists both remotes.
    usage.ShowTalkOfPeriod(true);
    QCOMPARE(remotes->model()->rowCount(), 2);
    usage.close();
    // Row 1 is still selected, so the context command reopens the same device's usage.
    program.Trigger("UsageHistory1"); // the context command, on the selected host
    QVERIFY(usage.isVisible());
}

// The window of the last alerts opens from the button beside the error line, newest first,
// and follows new events while it is open.
void TestDialogs::alertsWindowListsTheLastEvents()
{
    Program program;
    program.Daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    TFormAlerts& alerts = program.Shown.Program->FormAlerts;
    // Reports a host and then sets its name; the name carries markup to show that the grid
    // displays it as text.
    const auto report = [&](const char* ip, const QByteArray& mac, const QByteArray& name) {
        const auto tables = program.Daten.Lock();
        tables->ReportHost(Ip(ip), mac, "eth0");
        tables->HostRowAt(tables->FindHost(Ip(ip))).HostName = name;
    };
    report("192.168.1.50", "00:11:22:33:44:50", "<b>tv</b>");
    // The collector's pass turns the new device into an alert.
    QVERIFY(program.Timers["TimerConditions"].Fire());
    QTest::mouseClick(program.Find<QToolButton>("AlertsButton"), Qt::LeftButton);
    QTRY_VERIFY(alerts.isVisible());
    TProfGrid* grid = Named<TProfGrid>(&alerts, "AlertGrid");
    const auto text = [grid](int row, int column) {
        return grid->model()->index(row, column).data().toString();
    };
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(text(0, AlertColumn::Kind), QStringLiteral("new-device"));
    QCOMPARE(text(0, AlertColumn::Device), QStringLiteral("00:11:22:33:44:50"));
    // The markup is shown literally, not rendered.
    QCOMPARE(text(0, AlertColumn::Name), QStringLiteral("<b>tv</b>"));
    QVERIFY(text(0, AlertColumn::Message).contains(QStringLiteral("00:11:22:33:44:50")));

    // A second device while the window is open; the next pass adds it at the top.
    report("192.168.1.51", "02:11:22:33:44:51", "-");
    QVERIFY(program.Timers["TimerConditions"].Fire());
    QCOMPARE(grid->model()->rowCount(), 2);
    QCOMPARE(text(0, AlertColumn::Device), QStringLiteral("02:11:22:33:44:51"));
    QVERIFY(Named<QLabel>(&alerts, "AlertCount")
                ->text()
                .endsWith(QStringLiteral("2 new devices since the start")));
}

void TestDialogs::flowLogOpensOnEveryFlowOrOnAHost()
{
    Program program;
    Fill(program);
    {
        const auto tables = program.Daten.Lock();
        // Two flows: .1 to port 443 with 1536 bytes, and .2 to port 80 with 5000 bytes.
        tables->AppendToFlowLog(FlowRecord{Ip("192.168.1.1"), Ip("8.8.8.8"), 40000, 443, 1536});
        tables->AppendToFlowLog(FlowRecord{Ip("192.168.1.2"), Ip("8.8.8.8"), 40001, 80, 5000});
    }
    program.Form.TimerShowingTimer();
    TFormProtokoll& log = program.FlowLog;
    auto* filter = Named<QLabel>(&log, "Label1");
    auto* flows = Named<TProfGrid>(&log, "ProfGrid1");
    auto* button = Named<QPushButton>(&log, "CoolBtn2");

    program.Click("CoolBtn3"); // "Protokol"
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    // Opened from the button, the window has no host filter and auto refresh off.
    QCOMPARE(filter->text(), QString());
    QCOMPARE(flows->RowCount(), 400);
    QCOMPARE(button->text(), QStringLiteral("Auto Refresh"));
    // Moved by an offset so that the later check shows the window reopens where it was left.
    log.move(log.pos() + QPoint(37, 23));
    const QPoint place = log.pos();

    // A double click on the second host (192.168.1.2): its flows, refreshing, same place.
    TProfGrid* hosts = program.Grid("ProfGrid2");
    const QRect cell = hosts->visualRect(hosts->model()->index(1, HostColumn::Mac));
    QTest::mouseClick(hosts->viewport(), Qt::LeftButton, {}, cell.center());
    // Double-clicking a host filters the log to that host and turns auto refresh on.
    QTest::mouseDClick(hosts->viewport(), Qt::LeftButton, {}, cell.center());
    QTRY_VERIFY(log.isVisible());
    QCOMPARE(filter->text(), QStringLiteral("192.168.1.2"));
    QCOMPARE(button->text(), QStringLiteral("Playing ..."));
    QCOMPARE(flows->RowCount(), 1);
    QCOMPARE(flows->model()->index(0, FlowLogColumn::DstPort).data().toString(),
             QStringLiteral("80"));
    QCOMPARE(log.pos(), place);
    // A reply flow toward .2 also passes the host filter, so after one refresh the grid holds two
    // rows.
    program.Daten.Lock()->AppendToFlowLog(
        FlowRecord{Ip("8.8.8.8"), Ip("192.168.1.2"), 80, 40001, 900});
    // Timer1 refreshes the log twice a second; one Fire stands for one refresh.
    QCOMPARE(program.Timers["Timer1"].Interval(), 500); // twice a second, on its own
    QVERIFY(program.Timers["Timer1"].Fire());
    QCOMPARE(flows->RowCount(), 2);
}

void TestDialogs::flowLogChartFollowsTheThreshold()
{
    Program program;
    program.Daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    {
        const auto tables = program.Daten.Lock();
        const TAddress host = Ip("192.168.1.1");
        // 15 kB plus one byte to port 443 and 2000000 bytes to port 80; the starting threshold
        // lets both through as bars.
        tables->AppendToFlowLog(FlowRecord{host, Ip("8.8.8.8"), 40000, 443, 15 * 1024 + 1});
        tables->AppendToFlowLog(FlowRecord{host, Ip("8.8.8.8"), 40000, 80, 2000000});
    }
    TFormProtokoll& log = program.FlowLog;
    program.Click("CoolBtn3");
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    auto* chart = Named<TPortChart>(&log, "Chart1");
    QCOMPARE(chart->Bars().size(), size_t(2));
    // Moving the slider updates the label at once; the chart changes only on the next refresh.
    Named<QSlider>(&log, "CoolTrackBar1")->setValue(20);
    QCOMPARE(Named<QLabel>(&log, "CoolLabel2")->text(), QStringLiteral("> 20 Kbyte"));
    QCOMPARE(chart->Bars().size(), size_t(2));             // not before the next refresh
    // "In" counts only flows toward the host; there are none, so no bar is left.
    Tick(Named<QRadioButton>(&log, "CoolCheckRadioBox1")); // "In"
    log.Refresh();
    QVERIFY(chart->Bars().empty());
    Tick(Named<QRadioButton>(&log, "CoolCheckRadioBox2")); // "Out"
    log.Refresh();
    // "Out" above 20 kB: the 443 flow, just over 15 kB, drops out; port 80's 2000000 bytes divided
    // by 1024 give 1953.125, shown as 1953.
    QCOMPARE(chart->Bars().size(), size_t(1));
    QCOMPARE(chart->Bars()[0].Port, 80);
    QCOMPARE(chart->Bars()[0].Kb, 1953);
}

void TestDialogs::closingTheFlowLogStopsItsRefresh()
{
    Program program;
    TFormProtokoll& log = program.FlowLog;
    auto* button = Named<QPushButton>(&log, "CoolBtn2");
    program.Click("CoolBtn3");
    QVERIFY(QTest::qWaitForWindowExposed(&log));
    // The button toggles between playing and stopped; the third click leaves it playing before the
    // window is closed.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Playing ..."));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Auto Refresh"));
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(Named<QPushButton>(&log, "CoolBtn1"), Qt::LeftButton); // "Close"
    QVERIFY(!log.isVisible());
    // Closing the window turns auto refresh off.
    QCOMPARE(button->text(), QStringLiteral("Auto Refresh"));
    // Closed, it no longer refreshes: a new flow does not reach its grid.
    auto* flows = Named<TProfGrid>(&log, "ProfGrid1");
    // The grid's top cell before the new flow arrives.
    const QString newest = flows->model()->index(0, 0).data().toString();
    program.Daten.Lock()->AppendToFlowLog(FlowRecord{Ip("1.2.3.4"), Ip("5.6.7.8"), 1, 2, 3});
    // Fire returns false because Timer1 is no longer running.
    QVERIFY(!program.Timers["Timer1"].Fire());
    QCOMPARE(flows->model()->index(0, 0).data().toString(), newest);
}

namespace {
// Every step the splash window took while it was open: its opacity and whether it offered
// "OK" then. Its timers are moved by hand, from inside its own event loop.
struct Splash {
    // Timers is declared before Window, so it exists when the window takes it; Ok is looked up
    // after the window has been built.
    Splash()
        : Window(QStringLiteral("Version 3.0"), Timers)
        , Ok(Named<QPushButton>(&Window, "CoolBtn1"))
    {
        // Records every opacity step and whether "OK" was offered at it, so the tests can check
        // the whole sequence afterwards.
        QObject::connect(&Window, &TFormStart::AlphaChanged, [this](int alpha, bool offered) {
            Alphas.push_back(alpha);
            OkBeforeOpaque |= offered && alpha < 255;
            OkAtOpaque |= offered && alpha == 255;
        });
    }
    // Runs the window modally; steps run inside it, once it is shown.
    int Exec(std::function<void()> steps)
    {
        // Queued with a zero delay, so the steps run only after exec has started its loop and
        // shown the window.
        QTimer::singleShot(0, &Window, std::move(steps));
        return Window.exec();
    }
    // Rises in steps of 15 to 255, then falls from 250 in steps of 15 to 10.
    bool RisesThenFalls() const
    {
        // 15 to 240 gives 16 values and 255 is the 17th, matching the 17 fade-in ticks; the fall
        // from 250 to 10 holds 17 values.
        std::vector<int> expected;
        for (int alpha = 15; alpha <= 240; alpha += 15)
            expected.push_back(alpha);
        expected.push_back(255);
        for (int alpha = 250; alpha >= 10; alpha -= 15)
            expected.push_back(alpha);
        return Alphas == expected;
    }
    TManualTickers Timers;
    TFormStart Window;
    QPushButton* Ok;
    std::vector<int> Alphas;
    // Set if "OK" was ever offered before the window was fully opaque.
    bool OkBeforeOpaque = false;
    bool OkAtOpaque = false;
};
} // namespace

void TestDialogs::splashFadesInAndOutByItself()
{
    Splash splash;
    QCOMPARE(Named<QLabel>(&splash.Window, "CoolLabel3")->text(), QStringLiteral("Version 3.0"));
    // The window starts fully transparent.
    QCOMPARE(splash.Window.SplashAlpha(), 0);
    QCOMPARE(splash.Timers["Timer1"].Interval(), 50); // the fades' steps
    QCOMPARE(splash.Timers["Timer3"].Interval(), 50);
    QCOMPARE(splash.Timers["Timer2"].Interval(), 5000); // how long it shows
    int fadeIn = 0;
    int fadeOut = 0;
    const int result = splash.Exec([&] {
        // FireUntilStopped returns the number of ticks until Timer1 stops: 17 ticks at 50 ms each.
        fadeIn = splash.Timers["Timer1"].FireUntilStopped();
        QVERIFY(splash.Ok->isVisible()); // offered, and left alone
        // Timer2 ends the display time; firing it starts the fade-out.
        QVERIFY(splash.Timers["Timer2"].Fire());
        fadeOut = splash.Timers["Timer3"].FireUntilStopped();
    });
    // The window closes itself as accepted, without any click.
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(fadeIn, 17);  // 850 ms
    QCOMPARE(fadeOut, 16); // from 250, after the five seconds
    QVERIFY(!splash.OkBeforeOpaque);
    QVERIFY(splash.OkAtOpaque);
    QVERIFY(splash.RisesThenFalls());
    QVERIFY(!splash.Ok->isVisible());
}

void TestDialogs::splashOkWorksOnlyOnceOpaque()
{
    Splash splash;
    int alphaAfterEarlyPress = -1;
    const int result = splash.Exec([&] {
        // Four ticks raise the opacity through 15, 30 and 45 to 60.
        for (int step = 0; step < 4; ++step)
            splash.Timers["Timer1"].Fire();
        QTest::mouseClick(splash.Ok, Qt::LeftButton); // hidden and disabled: nothing happens
        alphaAfterEarlyPress = splash.Window.SplashAlpha();
        // The early press did not start the fade-out.
        QVERIFY(!splash.Timers["Timer3"].IsActive());
        splash.Timers["Timer1"].FireUntilStopped();
        QTest::mouseClick(splash.Ok, Qt::LeftButton); // opaque: it fades out at once
        // Pressing "OK" once opaque stops the display timer and starts the fade-out at once.
        QVERIFY(!splash.Timers["Timer2"].IsActive()); // the five seconds no longer count
        splash.Timers["Timer3"].FireUntilStopped();
    });
    QCOMPARE(result, int(QDialog::Accepted));
    QCOMPARE(alphaAfterEarlyPress, 60);
    QVERIFY(!splash.OkBeforeOpaque);
    QVERIFY(splash.RisesThenFalls());
    // Timer2 is stopped, so firing it does nothing and the window stays closed.
    QVERIFY(!splash.Timers["Timer2"].Fire()); // past the five seconds it stays closed
    QVERIFY(!splash.Window.isVisible());
}

// QTEST_MAIN creates the application object and runs every slot, once for each of its data rows.
QTEST_MAIN(TestDialogs)
#include "test_dialogs.moc"
