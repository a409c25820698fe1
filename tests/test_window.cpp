// The main window at its default size, shown (offscreen) while both UDP ports are taken:
// every column of every grid is visible, ten-digit figures are shown whole, a cut cell
// shows its text as a tooltip, and both port failures are readable on the error line.
// Datagrams the system dropped stay on the error line until the user clicks it.
#include "HttpServer.h"
#include "ShownProgram.h"
#include "view/Grid.h"
#include "view/PlainText.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUdpSocket>

namespace {
const qint64 kTenDigits = 4294967295;

void Fill(TDaten& daten)
{
    daten.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    const auto tables = daten.Lock();
    for (quint32 i = 1; i <= 3; ++i)
        tables->AddRouterRow(TRouterRow{TAddress::V4(0xC0A86464u + i),
                                        kTenDigits,
                                        QTime(23, 59, 59),
                                        1294967295000,
                                        1294967295000,
                                        kTenDigits,
                                        kTenDigits,
                                        {},
                                        0});
    for (int i = 1; i <= 5; ++i) {
        // The last device has a private MAC.
        const QByteArray mac =
            (i == 5 ? "02" : "00") + QByteArray(":1B:63:AA:BB:0") + QByteArray::number(i);
        tables->AddHostRow(TAddress::V4(0xC0A80164u + quint32(i)), mac, "wlan0");
        THostRow& host = tables->HostRowAt(i - 1);
        host.HostUpBytes = host.HostDownBytes = 1294967295000;            // 1234979.572 MB
        host.HostCurrentUpBytes = host.HostCurrentDownBytes = 1264615030; // 1234975.615 kB
        host.HostName = "A user with a long name";
        tables->AddOrUpdateClientRow(mac, "-100", TAddress::V4(0xC0A86465u), "hall");
    }
}

// Every shown column lies inside the rows' width, and figures fit their columns.
void CheckColumns(const TProfGrid& grid)
{
    int right = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        right = grid.columnViewportPosition(column) + grid.columnWidth(column);
        const TGridColumn& wanted = grid.Model().Columns()[size_t(column)];
        if (wanted.Widest.isEmpty())
            continue;
        for (int row = 0; row < grid.model()->rowCount(); ++row) {
            const QModelIndex index = grid.model()->index(row, column);
            const QFont font = index.data(Qt::FontRole).value<QFont>();
            const int text = QFontMetrics(font).horizontalAdvance(index.data().toString());
            const int icon = index.data(Qt::DecorationRole).isValid() ? 18 : 0;
            QVERIFY2(text + icon <= grid.columnWidth(column),
                     qPrintable(grid.objectName() + QStringLiteral(" column ") + wanted.Header));
        }
    }
    QVERIFY2(right <= grid.viewport()->width(), qPrintable(grid.objectName()));
    QVERIFY(!grid.horizontalScrollBar()->isVisible());
}
} // namespace

class TestWindow : public QObject {
    Q_OBJECT
private slots:
    void defaultSizeShowsEveryColumnAndBothPortReasons();
    void windowGoesOnWhileTheNameListIsAwaited();
    void droppedDatagramsStayOnTheErrorLineUntilClicked();
};

void TestWindow::defaultSizeShowsEveryColumnAndBothPortReasons()
{
    QUdpSocket flowPort;
    QUdpSocket stationPort;
    QVERIFY(flowPort.bind(QHostAddress::AnyIPv4, 2055, QAbstractSocket::DontShareAddress));
    QVERIFY(stationPort.bind(QHostAddress::AnyIPv4, 2056, QAbstractSocket::DontShareAddress));

    ShownProgram shown;
    TDaten& daten = shown.Program->Daten;
    TMainForm& form = shown.Program->MainForm;
    Fill(daten);
    form.TimerShowingTimer();
    QCOMPARE(form.size(), QSize(1031, 747));
    QApplication::processEvents();

    for (const char* name : {"ProfGrid1", "ProfGrid2", "ProfGrid3"}) {
        const auto* grid = form.findChild<TProfGrid*>(QString::fromLatin1(name));
        QVERIFY(grid);
        QVERIFY(grid->model()->rowCount() > 0);
        CheckColumns(*grid);
    }
    // The private MAC's cells are italic and say why when pointed at; the others are not.
    for (const auto& [name, column] : {std::pair("ProfGrid2", int(HostColumn::Mac)),
                                       std::pair("ProfGrid3", int(ClientColumn::Mac))}) {
        const auto* grid = form.findChild<TProfGrid*>(QString::fromLatin1(name));
        int marked = 0;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex mac = grid->model()->index(row, column);
            const bool isPrivate = mac.data().toString().startsWith(QStringLiteral("02:"));
            QCOMPARE(mac.data(Qt::FontRole).value<QFont>().italic(), isPrivate);
            QCOMPARE(mac.data(Qt::ToolTipRole).toString() == PrivateMacTip, isPrivate);
            marked += isPrivate;
        }
        QCOMPARE(marked, 1);
    }

    // The MAC and NIC columns show whole (checked above); a name longer than the room left
    // for it is cut, and its cell shows it as a tooltip.
    auto* hosts = form.findChild<TProfGrid*>(QStringLiteral("ProfGrid2"));
    daten.Lock()->HostRowAt(0).HostName = QByteArray(80, 'N') + " of a very long name";
    form.TimerShowingTimer();
    const QModelIndex name = hosts->model()->index(0, HostColumn::Name);
    const QRect cell = hosts->visualRect(name);
    QVERIFY(cell.width() >= QFontMetrics(GridFont(true)).horizontalAdvance(QStringLiteral("Name")));
    QVERIFY(cell.width() < QFontMetrics(GridFont()).horizontalAdvance(name.data().toString()));
    QHelpEvent help(QEvent::ToolTip, cell.center(), hosts->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(hosts->viewport(), &help);
    QTRY_COMPARE(QToolTip::text(), PlainToolTip(name.data().toString()));

    // A dual-stack device: the count of its IPv6 addresses beside its IPv4 address, and
    // every address in the tooltip of both.
    daten.Lock()->ReportHost(*TAddress::Parse("2001:db8::101"), "00:1B:63:AA:BB:01", "wlan0");
    daten.Lock()->ReportHost(*TAddress::Parse("2001:db8::1:2:3:4"), "00:1B:63:AA:BB:01", "wlan0");
    form.TimerShowingTimer();
    const QModelIndex count = hosts->model()->index(0, HostColumn::Ipv6);
    QCOMPARE(count.data().toString(), QStringLiteral("2"));
    for (const int column : {int(HostColumn::Ip), int(HostColumn::Ipv6)}) {
        const QRect address = hosts->visualRect(hosts->model()->index(0, column));
        QHelpEvent hover(QEvent::ToolTip, address.center(),
                         hosts->viewport()->mapToGlobal(address.center()));
        QApplication::sendEvent(hosts->viewport(), &hover);
        QTRY_COMPARE(QToolTip::text(), PlainToolTip(QStringLiteral(
                                           "192.168.1.101\n2001:db8::101\n2001:db8::1:2:3:4")));
        QToolTip::hideText();
    }

    const auto* errors = form.findChild<QLabel*>(QStringLiteral("Label2"));
    QVERIFY(errors->text().contains(QStringLiteral("UDP port 2055 cannot be opened")));
    QVERIFY(errors->text().contains(QStringLiteral("UDP port 2056 cannot be opened")));
    QVERIFY(errors->height() >= errors->heightForWidth(errors->width())); // no line cut off
    QVERIFY(errors->geometry().right() <= form.width());
}

void TestWindow::windowGoesOnWhileTheNameListIsAwaited()
{
    TestHttpServer server;
    server.SetAnswer("/names.txt", {200, "00:11:22:33:44:55||Anna\n", {}, true}); // no answer
    TSettings settings;
    settings.MacNameEnabled = true;
    settings.MacNameUrl = server.Url(QStringLiteral("/names.txt")).toUtf8();
    ShownProgram shown(settings);
    auto* load = shown.Find<QPushButton>("Button4");
    auto* bar = shown.Find<QProgressBar>("ProgressBar2");
    auto* busy = shown.Find<QLabel>("CoolPanel3");
    QVERIFY(!load->isVisible()); // "HTTP Load" is never shown
    QCOMPARE(bar->maximum(), 31000);
    QSignalSpy finished(&shown.Collector(), &TCollector::ImportFinished);
    load->click();
    QCOMPARE(bar->value(), 0);
    QVERIFY(busy->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(server.Requests.size(), 1, 30000);
    // The refresh goes on ticking through the event loop while the list does not come.
    for (int tick = 0; tick < 2; ++tick)
        QTimer::singleShot(0, [&] { shown.Timers["TimerShowing"].Fire(); });
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 2000, 30000);
    QVERIFY(busy->isVisible());
    QVERIFY(shown.Timers["Deadline"].Fire()); // three seconds are over
    QVERIFY(finished.count() > 0 || finished.wait(30000));
    QVERIFY(!busy->isVisible());
    QVERIFY(shown.Find<QLabel>("Label2")->text().contains(QStringLiteral("no access!")));
}

void TestWindow::droppedDatagramsStayOnTheErrorLineUntilClicked()
{
    ShownProgram shown;
    auto* errors = shown.Find<QLabel>("Label2");
    // While the event loop does nothing, more arrives than the receive buffer holds.
    QUdpSocket router;
    const QByteArray datagram(60000, 'x');
    for (int i = 0; i < 1000; ++i)
        router.writeDatagram(datagram, QHostAddress::LocalHost, 2055);
    shown.Collector().CheckConditions();
    QVERIFY(shown.Collector().KernelDrops().Flows.value_or(0) > 0);
    const QString dropped = QStringLiteral("UDP 2055: %1 datagrams dropped by the system")
                                .arg(*shown.Collector().KernelDrops().Flows);
    QVERIFY2(errors->text().contains(dropped), qPrintable(errors->text()));
    // No more come: the figure stays, through the clearing of passing texts too.
    QApplication::processEvents();
    shown.Timers["TimerClearErrorMSG"].Fire();
    shown.Collector().CheckConditions();
    QVERIFY(errors->text().contains(dropped));
    // The user has seen it.
    QTest::mouseClick(errors, Qt::LeftButton);
    QVERIFY(!errors->text().contains(QStringLiteral("dropped by the system")));
    shown.Collector().CheckConditions();
    QVERIFY(!errors->text().contains(QStringLiteral("dropped by the system")));
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
