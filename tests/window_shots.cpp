// Saves a picture of each secondary window with data in it, for looking at by eye
// (scripts/screenshot.sh runs it under Xvfb after the collector has saved its tables):
//   window_shots CONFIG_FILE OUT_FOLDER
// The options show an example set-up; the flow log is filled with flows of the hosts in the
// file to and from a few remote services, some above 1 MB.
#include "core/DisplayText.h"
#include "dialogs/Einstellungen.h"
#include "dialogs/Filter.h"
#include "dialogs/Protokoll.h"
#include "dialogs/Start.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <cstdio>

namespace {
void ExampleSettings(TDaten& daten)
{
    TSettings settings = daten.Settings();
    settings.MacNameEnabled = true;
    settings.MacNameUrl = "http://192.168.1.254/users.txt";
    settings.MacNameHttpUser = "admin";
    settings.MacNameHttpPassword = "secret";
    settings.ExportEnabled = true;
    settings.DbHost = "127.0.0.1";
    settings.DbUser = "tarvik";
    settings.DbPassword = "secret";
    settings.DbName = "tarvik";
    daten.ReplaceSettings(settings);
}

void FillFlowLog(TDaten& daten)
{
    const auto tables = daten.Lock();
    QList<TAddress> hosts;
    for (const THostRow& host : tables->Hosts()) {
        if (tables->IsLocalAddress(host.HostIp))
            hosts << host.HostIp;
    }
    if (hosts.isEmpty())
        hosts << TAddress::V4(0xc0a80101);
    const quint16 services[] = {443, 80, 53, 993, 22, 8080, 3478};
    for (int i = 0; i < TTables::kFlowLogRows; ++i) {
        const TAddress host = hosts[i % hosts.size()];
        const TAddress remote = TAddress::V4(0x5db8d822 + quint32(i % 9) * 0x01010101);
        const quint16 service = services[(i / 3) % std::size(services)];
        const qint64 bytes = service == 443 ? 9000 + i * 311 : 200 + (i * 997) % 60000;
        if (i % 3 == 0)
            tables->AppendToFlowLog(
                FlowRecord{host, remote, quint16(50000 + i), service, bytes / 4});
        else
            tables->AppendToFlowLog(FlowRecord{remote, host, service, quint16(50000 + i), bytes});
    }
}

bool Save(QWidget& window, const QDir& folder, const char* name)
{
    if (!window.isVisible())
        window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    QTest::qWait(300);
    const QString path = folder.filePath(QString::fromLatin1(name));
    const bool saved = window.grab().save(path);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_shots CONFIG_FILE OUT_FOLDER\n");
        return 1;
    }
    TDaten daten;
    daten.LoadConfig(QString::fromLocal8Bit(argv[1]));
    ExampleSettings(daten);
    FillFlowLog(daten);
    const QDir folder(QString::fromLocal8Bit(argv[2]));

    bool saved = true;
    TFormEinstellungen options(daten);
    saved &= Save(options, folder, "options.png");
    options.hide();
    TFormFilter network(daten);
    saved &= Save(network, folder, "network.png");
    network.hide();
    TFormProtokoll log(daten);
    log.ShowAllFlows();
    saved &= Save(log, folder, "flow-log.png");
    const TAddress first = daten.Lock()->Hosts().value(0).HostIp; // the lock ends here
    log.ShowFlowsOf(first);
    saved &= Save(log, folder, "flow-log-one-host.png");
    log.close();
    TFormStart splash(DisplayText(TDaten::VersionText));
    splash.show();
    QTest::qWait(1200); // past the fade-in, "OK" shown
    saved &= Save(splash, folder, "splash.png");
    return saved ? 0 : 1;
}
