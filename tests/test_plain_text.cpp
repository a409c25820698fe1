// Text from outside is shown as it is, on a real X display: a station report whose
// interface is an HTML picture of /dev/zero, and a name that is a heading, reach the grid
// over real UDP; the cut cells' tooltips and the grid show them literally, and painting
// them reads no file. An exception that escapes a handler ends the program with an error
// once it has saved what it could.
#include "Printers.h"
#include "ShownProgram.h"
#include "app/GuardedApplication.h"
#include "view/Grid.h"
#include "view/PlainText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QUdpSocket>
#include <new>

namespace {
// What a tooltip shows once it is painted: the text of the label that carries it.
QString PaintedToolTip()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            window->grab(); // paints it, as the screen would
            return static_cast<QLabel*>(window)->text();
        }
    }
    return QStringLiteral("<no tooltip shown>");
}

// Hovers the cell long enough for its tooltip.
void Hover(TProfGrid* grid, const QModelIndex& index)
{
    const QPoint centre = grid->visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, centre, grid->viewport()->mapToGlobal(centre));
    QApplication::sendEvent(grid->viewport(), &help);
}

// An object whose event handler throws, as a handler that runs out of memory does.
class Failing : public QObject {
protected:
    bool event(QEvent*) override { throw std::bad_alloc(); }
};
} // namespace

class TestPlainText : public QObject {
    Q_OBJECT
private slots:
    void reportedTextsShowAsTheyAre();
    void handlerThatThrowsEndsTheProgramAfterSaving();
};

void TestPlainText::reportedTextsShowAsTheyAre()
{
    ShownProgram shown;
    TDaten& daten = shown.Program->Daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10.0"}});
    const QByteArray nic = "<img\xc2\xa0src=/dev/zero>"; // a no-break space: one field
    QSignalSpy reported(&shown.Collector(), &TCollector::StationDatagramHandled);
    QUdpSocket router;
    router.writeDatagram("r 10.0.0.7 br0 - 00:11:22:33:44:55 - " + nic, QHostAddress::LocalHost,
                         2056);
    QVERIFY(reported.wait(30000));
    daten.Lock()->HostRowAt(0).HostName = "<h1>BIG</h1>" + QByteArray(120, 'x');
    shown.Program->MainForm.TimerShowingTimer();

    auto* hosts = shown.Find<TProfGrid>("ProfGrid2");
    QCOMPARE(hosts->RowCount(), 1);
    const QModelIndex device = hosts->model()->index(0, HostColumn::Nic);
    QCOMPARE(device.data().toString(), QString::fromUtf8(nic)); // the cell, as reported
    Hover(hosts, device);
    QCOMPARE(QToolTip::text(), PlainToolTip(QString::fromUtf8(nic)));
    QVERIFY(PaintedToolTip().contains(QStringLiteral("&lt;img"))); // words, not a picture
    QToolTip::hideText();

    const QModelIndex name = hosts->model()->index(0, HostColumn::Name);
    Hover(hosts, name);
    QVERIFY(PaintedToolTip().contains(QStringLiteral("&lt;h1&gt;BIG")));
    QToolTip::hideText();
    // The status box of the last station datagram shows the report as plain text.
    QVERIFY(shown.Find<QWidget>("CoolMemo2")->inherits("QPlainTextEdit"));
    QCOMPARE(shown.Find<QLabel>("Label2")->textFormat(), Qt::PlainText);
}

void TestPlainText::handlerThatThrowsEndsTheProgramAfterSaving()
{
    auto* app = dynamic_cast<TGuarded<QApplication>*>(qApp);
    QVERIFY(app);
    ShownProgram shown;
    shown.Program->Daten.Lock()->AddHostRow(Ip("10.0.0.9"), "00:11:22:33:44:99", "eth0");
    bool told = false;
    app->OnFailure([&](const QString& what) {
        told = true;
        shown.Program->Fail(what);
    });
    QTest::ignoreMessage(QtCriticalMsg, "Tarvik Collector stopped after an error: std::bad_alloc");
    Failing failing;
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&failing);
    QVERIFY(told);
    QCOMPARE(shown.Program->ExitCode(), 2);
    TDaten saved; // what it had was saved before the end
    QCOMPARE(saved.LoadConfig(shown.Folder.filePath(QStringLiteral("tarvik.cfg"))).Outcome,
             TReadOutcome::Read);
    QCOMPARE(saved.Lock()->Hosts().value(0).HostIp, Ip("10.0.0.9"));
    app->OnFailure({});
}

int main(int argc, char* argv[])
{
    TGuarded<QApplication> app(argc, argv);
    TestPlainText test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_plain_text.moc"
