// The station reporter run here as on a router: "ip" and "iw" are stand-ins that print
// recorded outputs (tests/router), the other tools are BusyBox's or the one UDP sender of
// the case. Its reports reach the real collector, which saves the hosts and clients; with
// softflowd beside it, the traffic of a capture is credited to the reported hosts, and with
// pmacctd's sfprobe, the samples of one.
#include "Collector.h"
#include "FlowDatagrams.h"
#include "Pcap.h"
#include "Printers.h"
#include "core/Data.h"
#include "naming/MacNameImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

namespace {
const QString kReporter = QStringLiteral(TARVIK_SOURCE "/reporter/tarvik-station");
const QString kStandIns = QStringLiteral(TARVIK_SOURCE "/tests/router");

QString Tool(const QString& name)
{
    return QStandardPaths::findExecutable(
        name, {QStringLiteral("/usr/bin"), QStringLiteral("/bin"), QStringLiteral("/usr/sbin")});
}

// A router's command line: BusyBox's small tools, and the sender named (or none).
class RouterTools {
public:
    RouterTools(const QString& sender, const QString& senderPath)
    {
        const QString busybox = Tool(QStringLiteral("busybox"));
        for (const char* applet : {"awk", "sed", "tr", "cat", "grep", "hostname", "sleep",
                                   "dirname", "mv", "rm", "mktemp", "chmod", "ln"})
            QFile::link(busybox, m_bin.filePath(QString::fromLatin1(applet)));
        if (!sender.isEmpty())
            QFile::link(senderPath, m_bin.filePath(sender));
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), kStandIns + QLatin1Char(':') + m_bin.path());
        return env;
    }

private:
    QTemporaryDir m_bin;
};

// Runs the reporter under the shell (a program and its first arguments) to its end.
struct Run {
    int ExitCode = -1;
    QByteArray Errors;
};
Run RunReporter(const QStringList& shell, const RouterTools& tools, const QStringList& arguments,
                int milliseconds = 20000)
{
    QProcess reporter;
    reporter.setProcessEnvironment(tools.Environment());
    reporter.start(shell.first(), shell.mid(1) + QStringList{kReporter} + arguments);
    if (!reporter.waitForFinished(milliseconds)) {
        reporter.kill();
        reporter.waitForFinished();
        return {};
    }
    return {reporter.exitCode(), reporter.readAllStandardError()};
}

QString ConfigIn(const QString& folder)
{
    return folder + QStringLiteral("/tarvik.cfg");
}

// A collector whose local network is 192.168.1.
bool SaveLocalNetwork(const QString& folder)
{
    TDaten start;
    start.ReplaceNetworkLists({.LocalSubnets = {"192.168.1"}});
    return start.SaveConfig(ConfigIn(folder));
}

QByteArrayList Hosts(TDaten& daten)
{
    QByteArrayList hosts;
    for (const THostRow& host : daten.Lock()->Hosts()) {
        hosts << host.HostIp.Text() + ' ' + host.HostMac + ' ' + host.HostDevice;
        for (const THostIpv6& tied : host.HostIpv6)
            hosts.last() += ' ' + tied.Address.Text();
    }
    return hosts;
}

QByteArrayList Clients(TDaten& daten)
{
    QByteArrayList clients;
    for (const TClientRow& client : daten.Lock()->Clients())
        clients << client.ClientMac + ' ' + client.ClientRssi + ' ' + client.ClientLocation + ' ' +
                       client.ClientApIp.Text();
    return clients;
}

// softflowd sends a capture's flows to the collector's port in a NetFlow version, to the
// end: it has sent everything once it ended.
bool ReplayCapture(const QString& capture, const QString& version)
{
    QProcess softflowd;
    softflowd.start(Tool(QStringLiteral("softflowd")),
                    {QStringLiteral("-r"), capture, QStringLiteral("-n"),
                     QStringLiteral("127.0.0.1:2055"), QStringLiteral("-v"), version,
                     QStringLiteral("-d")});
    return softflowd.waitForFinished(20000) && softflowd.exitStatus() == QProcess::NormalExit &&
           softflowd.exitCode() == 0;
}

// pmacctd's sfprobe samples a capture at the rate to its end. Returns the sFlow datagrams
// it sent, or none when it failed.
QByteArrayList SampleCapture(const QString& capture, int rate)
{
    QUdpSocket receiver;
    if (!receiver.bind(QHostAddress::LocalHost))
        return {};
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 << 20);
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("pmacctd.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("daemonize: false\npcap_savefile: " + capture.toUtf8() +
               "\npcap_savefile_wait: false\nplugins: sfprobe\nsfprobe_receiver: 127.0.0.1:" +
               QByteArray::number(receiver.localPort()) +
               "\nsfprobe_agentip: 192.0.2.1\nsampling_rate: " + QByteArray::number(rate) + '\n');
    file.close();
    QProcess pmacctd;
    pmacctd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    pmacctd.setStandardOutputFile(QProcess::nullDevice());
    pmacctd.start(Tool(QStringLiteral("pmacctd")), {QStringLiteral("-f"), config});
    QByteArrayList datagrams;
    const auto take = [&] {
        while (receiver.hasPendingDatagrams())
            datagrams << receiver.receiveDatagram().data();
    };
    QElapsedTimer bound;
    bound.start();
    // Read while it runs, so that no datagram waits long in the socket's buffer.
    while (pmacctd.state() != QProcess::NotRunning && bound.elapsed() < 60000) {
        if (receiver.waitForReadyRead(20))
            take();
        else
            pmacctd.waitForFinished(1);
    }
    take();
    if (pmacctd.state() != QProcess::NotRunning || pmacctd.exitStatus() != QProcess::NormalExit ||
        pmacctd.exitCode() != 0)
        return {};
    return datagrams;
}

// What the sFlow datagrams' flow samples say of each address, read here on their own: the
// IP length of each sampled Ethernet frame times its sampling rate, by source and by
// destination.
struct TSampled {
    QHash<TAddress, qint64> From, To;
    int Samples = 0;
};
TSampled ReadSamples(const QByteArrayList& datagrams)
{
    TSampled sampled;
    for (const QByteArray& d : datagrams) {
        const auto u32 = [&d](qsizetype at) { return qFromBigEndian<quint32>(d.constData() + at); };
        qsizetype at = 8 + (u32(4) == 1 ? 4 : 16) + 12;
        const quint32 samples = u32(at);
        at += 4;
        for (quint32 i = 0; i < samples; ++i) {
            const quint32 format = u32(at), size = u32(at + 4);
            const qsizetype body = at + 8;
            at = body + size;
            if (format != 1)
                continue;
            const quint32 rate = u32(body + 8);
            // sequence, source, rate, pool, drops, input, output, records; then the records:
            // format, length, and for the raw header protocol, frame length, stripped, size
            qsizetype record = body + 32;
            for (quint32 n = u32(body + 28); n > 0 && u32(record) != 1; --n)
                record += 8 + u32(record + 4);
            if (record >= at || u32(record) != 1)
                continue;
            const uchar* frame = reinterpret_cast<const uchar*>(d.constData() + record + 24);
            const quint16 type = qFromBigEndian<quint16>(frame + 12);
            const uchar* ip = frame + 14;
            TAddress src, dst;
            qint64 length = 0;
            if (type == 0x0800) {
                length = qFromBigEndian<quint16>(ip + 2);
                src = TAddress::V4(qFromBigEndian<quint32>(ip + 12));
                dst = TAddress::V4(qFromBigEndian<quint32>(ip + 16));
            } else {
                length = qFromBigEndian<quint16>(ip + 4) + 40;
                src = TAddress::V6(ip + 8);
                dst = TAddress::V6(ip + 24);
            }
            sampled.From[src] += length * rate;
            sampled.To[dst] += length * rate;
            ++sampled.Samples;
        }
    }
    return sampled;
}

QByteArray Here()
{
    QFile name(QStringLiteral("/proc/sys/kernel/hostname"));
    return name.open(QIODevice::ReadOnly) ? name.readAll().trimmed()
                                          : QHostInfo::localHostName().toLatin1();
}
} // namespace

class TestReporter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reportsBecomeHostsAndClients_data();
    void reportsBecomeHostsAndClients();
    void missingSenderIsNamed();
    void repeatsEveryIntervalAndRefusesBadArguments();
    void leasesBecomeANameList_data();
    void leasesBecomeANameList();
    void trafficIsCreditedToReportedHosts_data();
    void trafficIsCreditedToReportedHosts();
    void dualStackDevicesGetAllTheirBytes_data();
    void dualStackDevicesGetAllTheirBytes();
    void sfprobeSamplesCountToTheDevices_data();
    void sfprobeSamplesCountToTheDevices();
};

void TestReporter::initTestCase()
{
    for (const char* tool :
         {"busybox", "socat", "nc.openbsd", "dash", "bash", "softflowd", "pmacctd"})
        QVERIFY2(!Tool(QString::fromLatin1(tool)).isEmpty(),
                 qPrintable(QStringLiteral("%1 is installed by scripts/setup.sh --tests")
                                .arg(QString::fromLatin1(tool))));
}

void TestReporter::reportsBecomeHostsAndClients_data()
{
    QTest::addColumn<QStringList>("shell");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArrayList>("clients");
    const QByteArray wlan0 = Here() + "/wlan0 127.0.0.1";
    const QByteArray wlan1 = Here() + "/wlan1 127.0.0.1";
    QTest::newRow("dash with socat, every wireless interface")
        << QStringList{Tool(QStringLiteral("dash"))} << QStringLiteral("socat") << QStringList{}
        << QByteArrayList{"3C:22:FB:01:02:03 -67 " + wlan1, "00:1B:63:AA:BB:01 -52 " + wlan0,
                          "F0:18:98:01:02:03 -81 " + wlan0};
    QTest::newRow("BusyBox ash with netcat, a location with a space")
        << QStringList{Tool(QStringLiteral("busybox")), QStringLiteral("sh")}
        << QStringLiteral("nc")
        << QStringList{QStringLiteral("-l"), QStringLiteral("first floor")}
        // A space is a separator to the collector: inside the quotes it arrives as a comma.
        << QByteArrayList{"3C:22:FB:01:02:03 -67 first,floor 127.0.0.1",
                          "00:1B:63:AA:BB:01 -52 first,floor 127.0.0.1",
                          "F0:18:98:01:02:03 -81 first,floor 127.0.0.1"};
    QTest::newRow("bash with /dev/udp, one wireless interface")
        << QStringList{Tool(QStringLiteral("bash"))} << QString()
        << QStringList{QStringLiteral("-w"), QStringLiteral("wlan0"), QStringLiteral("-l"),
                       QStringLiteral("hall, north")}
        << QByteArrayList{"00:1B:63:AA:BB:01 -52 hall,north 127.0.0.1",
                          "F0:18:98:01:02:03 -81 hall,north 127.0.0.1"};
}

void TestReporter::reportsBecomeHostsAndClients()
{
    QFETCH(QStringList, shell);
    QFETCH(QString, sender);
    QFETCH(QStringList, arguments);
    QFETCH(QByteArrayList, clients);
    Collector collector;
    QVERIFY(SaveLocalNetwork(collector.Folder()));
    QVERIFY(collector.StartAndWait());
    const RouterTools tools(
        sender, Tool(sender == QStringLiteral("nc") ? QStringLiteral("nc.openbsd") : sender));
    const Run run = RunReporter(
        shell, tools, arguments + QStringList{QStringLiteral("-1"), QStringLiteral("127.0.0.1")});
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    // Its reports wait on the port; the collector takes them in before it writes its file.
    QCOMPARE(collector.Terminate(), 0);

    TDaten saved;
    saved.LoadConfig(ConfigIn(collector.Folder()));
    // The IPv4 neighbours of the local network that have a MAC, in upper case, with their
    // global IPv6 addresses (not the link-local one, not one without a MAC); a device with
    // IPv6 alone; the interface "br,guest" stays one field.
    QCOMPARE(Hosts(saved), (QByteArrayList{"192.168.1.23 00:1B:63:AA:BB:01 br-lan 2001:db8::23",
                                           "192.168.1.24 3C:22:FB:01:02:03 br-lan 2001:db8::24",
                                           "192.168.1.40 B8:27:EB:12:34:56 br,guest fd00::40",
                                           "192.168.1.50 00:50:56:00:00:07 br-lan",
                                           "2001:db8::60 02:00:00:00:00:60 br-lan 2001:db8::60"}));
    QCOMPARE(Clients(saved), clients);
}

void TestReporter::missingSenderIsNamed()
{
    // BusyBox's own nc has no UDP, as on many routers.
    const RouterTools tools(QStringLiteral("nc"), Tool(QStringLiteral("busybox")));
    const Run run = RunReporter({Tool(QStringLiteral("busybox")), QStringLiteral("sh")}, tools,
                                {QStringLiteral("-1"), QStringLiteral("127.0.0.1")});
    QCOMPARE(run.ExitCode, 1);
    QVERIFY2(run.Errors.contains("no way to send UDP: install socat or a netcat with UDP"),
             run.Errors.constData());
}

void TestReporter::repeatsEveryIntervalAndRefusesBadArguments()
{
    const RouterTools tools(QStringLiteral("socat"), Tool(QStringLiteral("socat")));
    const QStringList dash{Tool(QStringLiteral("dash"))};
    QCOMPARE(RunReporter(dash, tools, {}).ExitCode, 2); // no collector named
    QCOMPARE(RunReporter(dash, tools, {QStringLiteral("-x"), QStringLiteral("h")}).ExitCode, 2);
    const Run zero =
        RunReporter(dash, tools, {QStringLiteral("-i"), QStringLiteral("0"), QStringLiteral("h")});
    QCOMPARE(zero.ExitCode, 1);
    QVERIFY(zero.Errors.contains("the interval must be a number of seconds: 0"));

    QUdpSocket collector;
    QVERIFY(collector.bind(QHostAddress::LocalHost, 0));
    QProcess reporter;
    reporter.setProcessEnvironment(tools.Environment());
    reporter.start(dash.first(),
                   {kReporter, QStringLiteral("-i"), QStringLiteral("1"), QStringLiteral("-p"),
                    QString::number(collector.localPort()), QStringLiteral("127.0.0.1")});
    QVERIFY(reporter.waitForStarted());
    int datagrams = 0;
    QDeadlineTimer deadline(10000);
    while (datagrams < 3 * 8 && !deadline.hasExpired()) { // three rounds of eight reports
        if (collector.waitForReadyRead(100))
            while (collector.hasPendingDatagrams()) {
                collector.receiveDatagram();
                ++datagrams;
            }
    }
    reporter.kill();
    reporter.waitForFinished();
    QCOMPARE(datagrams, 3 * 8);
}

void TestReporter::leasesBecomeANameList_data()
{
    QTest::addColumn<QStringList>("shell");
    QTest::newRow("BusyBox ash") << QStringList{Tool(QStringLiteral("busybox")),
                                                QStringLiteral("sh")};
    QTest::newRow("dash") << QStringList{Tool(QStringLiteral("dash"))};
    QTest::newRow("bash") << QStringList{Tool(QStringLiteral("bash"))};
}

void TestReporter::leasesBecomeANameList()
{
    QFETCH(QStringList, shell);
    // dnsmasq's leases as on OpenWrt: "expiry MAC IP hostname client-id", "*" for no name.
    // Names are the clients' own choice: one holds another device's MAC, one a separator,
    // one a control character.
    QTemporaryDir dir;
    const QString leases = dir.filePath(QStringLiteral("dhcp.leases"));
    {
        QFile file(leases);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1700000000 00:1b:63:aa:bb:01 192.168.1.23 laptop-anna 01:00:1b:63:aa:bb:01\n"
                   "1700000000 3c:22:fb:01:02:03 192.168.1.24 * 01:3c:22:fb:01:02:03\n"
                   "1700000000 b8:27:eb:12:34:56 192.168.1.40 pi *\n"
                   "1700000000 02:00:00:00:00:66 192.168.1.66 x:00:1B:63:AA:BB:01 *\n"
                   "1700000000 02:00:00:00:00:67 192.168.1.67 a||b *\n"
                   "1700000000 02:00:00:00:00:68 192.168.1.68 bell\x07y *\n"
                   "a line of something else\n");
    }
    // Links someone planted to a file of the router's: at the list's name, and at the name
    // a temporary file of the reporter's process could have ("names.txt.partial.PID": the
    // reporter is started by exec from the shell that planted it, so the PID is the same).
    // The list takes the first link's place; the file stays as it was.
    const QString names = dir.filePath(QStringLiteral("names.txt"));
    const QString victim = dir.filePath(QStringLiteral("shadow"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("root:secret\n");
    }
    QVERIFY(QFile::link(victim, names));
    const QStringList planter{
        Tool(QStringLiteral("busybox")),
        QStringLiteral("sh"),
        QStringLiteral("-c"),
        QStringLiteral("ln -s \"$1\" \"$2.partial.$$\" && shift 2 && exec \"$@\""),
        QStringLiteral("planter"),
        victim,
        names};
    const RouterTools tools(QStringLiteral("socat"), Tool(QStringLiteral("socat")));
    const Run run = RunReporter(planter + shell, tools,
                                {QStringLiteral("-n"), names, QStringLiteral("-L"), leases,
                                 QStringLiteral("-1"), QStringLiteral("127.0.0.1")});
    QVERIFY2(run.ExitCode == 0, run.Errors.constData());
    QFile list(names);
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray("00:1B:63:AA:BB:01||laptop-anna\nB8:27:EB:12:34:56||pi\n"
                                        "02:00:00:00:00:66||x:00:1B:63:AA:BB:01\n"
                                        "02:00:00:00:00:67||ab\n02:00:00:00:00:68||belly\n"));
    QVERIFY(!QFileInfo(names).isSymLink());
    QCOMPARE(QFileInfo(names).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
    QFile kept(victim);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("root:secret\n"));
    // Beside the leases, the list, the file and the planted link: nothing left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System).size(), 4);

    // The collector's import reads it as it reads any list; the MAC inside a name renames
    // nothing.
    TDaten daten;
    TSettings settings;
    settings.MacNameEnabled = true;
    settings.MacNameViaFile = true;
    settings.MacNameFile = names.toUtf8();
    daten.ReplaceSettings(settings);
    {
        const auto tables = daten.Lock();
        tables->AddHostRow(Ip("192.168.1.23"), "00:1B:63:AA:BB:01", "br-lan");
        tables->AddOrUpdateClientRow("B8:27:EB:12:34:56", "-50", Ip("192.168.1.1"), "hall");
    }
    TMacNameImport import(daten);
    QSignalSpy finished(&import, &TMacNameImport::Finished);
    import.Run();
    QVERIFY(finished.count() == 1 || finished.wait(30000));
    QCOMPARE(daten.Lock()->Hosts()[0].HostName, QByteArray("laptop-anna"));
    QCOMPARE(daten.Lock()->Clients()[0].ClientName, QByteArray("pi"));
}

void TestReporter::trafficIsCreditedToReportedHosts_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("NetFlow v5") << QStringLiteral("5");
    QTest::newRow("NetFlow v9") << QStringLiteral("9");
    QTest::newRow("IPFIX") << QStringLiteral("10");
}

void TestReporter::trafficIsCreditedToReportedHosts()
{
    QFETCH(QString, version);
    // The router's two services together: the reporter names the hosts, softflowd sends
    // their flows in each NetFlow version; every byte of the capture for a reported host is
    // credited to it.
    const quint32 laptop = Ip(192, 168, 1, 23).V4Value(), phone = Ip(192, 168, 1, 24).V4Value();
    const quint32 unreported = Ip(192, 168, 1, 99).V4Value();
    const quint32 remote[] = {Ip(93, 184, 216, 34).V4Value(), Ip(1, 1, 1, 1).V4Value()};
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("router.pcap"));
    QMap<quint32, qint64> up, down;
    {
        PcapWriter pcap(capture);
        for (int i = 0; i < 20; ++i) {
            const quint32 host = i % 3 == 0 ? laptop : i % 3 == 1 ? phone : unreported;
            const quint32 far = remote[i % 2];
            up[host] += pcap.Packet(host, far, quint16(40000 + i), 443, 6, 100 + i, quint32(i));
            down[host] += pcap.Packet(far, host, 443, quint16(40000 + i), 6, 1400, quint32(i));
        }
    }

    Collector collector;
    QVERIFY(SaveLocalNetwork(collector.Folder()));
    QVERIFY(collector.StartAndWait());
    const RouterTools tools(QStringLiteral("socat"), Tool(QStringLiteral("socat")));
    const QStringList dash{Tool(QStringLiteral("dash"))};
    QCOMPARE(RunReporter(dash, tools, {QStringLiteral("-1"), QStringLiteral("127.0.0.1")}).ExitCode,
             0);
    QProcess reporter; // and on, every second, while the flows come
    reporter.setProcessEnvironment(tools.Environment());
    reporter.start(dash.first(), {kReporter, QStringLiteral("-i"), QStringLiteral("1"),
                                  QStringLiteral("127.0.0.1")});
    QVERIFY(ReplayCapture(capture, version));
    reporter.kill();
    reporter.waitForFinished();
    QCOMPARE(collector.Terminate(), 0);

    TDaten saved;
    saved.LoadConfig(ConfigIn(collector.Folder()));
    const auto tables = saved.Lock();
    for (const quint32 host : {laptop, phone}) {
        const int row = tables->FindHost(TAddress::V4(host));
        QVERIFY2(row >= 0, TAddress::V4(host).Text().constData());
        QCOMPARE(tables->Hosts()[row].HostUpBytes, up[host]);
        QCOMPARE(tables->Hosts()[row].HostDownBytes, down[host]);
    }
    QCOMPARE(tables->FindHost(TAddress::V4(unreported)), -1); // never reported: nothing credited
}

void TestReporter::dualStackDevicesGetAllTheirBytes_data()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("NetFlow v9") << QStringLiteral("9");
    QTest::newRow("IPFIX") << QStringLiteral("10");
}

void TestReporter::dualStackDevicesGetAllTheirBytes()
{
    QFETCH(QString, version);
    // 20 devices, each reported with an IPv4 address and two IPv6 addresses under one MAC,
    // and one reported with IPv6 alone. The local network names IPv4 only: the station
    // reports alone make the IPv6 addresses local.
    struct Device {
        QByteArray Mac;
        QList<TAddress> Addresses;
        qint64 Up = 0, Down = 0;
    };
    QList<Device> devices;
    for (int i = 0; i < 21; ++i) {
        Device device{QByteArray("02:00:00:00:01:") + QByteArray::number(0x10 + i, 16), {}};
        if (i < 20)
            device.Addresses << *TAddress::Parse("192.168.1." + QByteArray::number(100 + i));
        device.Addresses << *TAddress::Parse("2001:db8:1::" + QByteArray::number(0x100 + i, 16))
                         << *TAddress::Parse("2001:db8:1:0:" + QByteArray::number(0xa000 + i, 16) +
                                             ":1:2:3");
        devices << device;
    }
    const TAddress remote4 = *TAddress::Parse("93.184.216.34");
    const TAddress remote6 = *TAddress::Parse("2606:4700::1111");
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("dual-stack.pcap"));
    {
        PcapWriter pcap(capture);
        quint16 port = 40000;
        for (Device& device : devices)
            for (const TAddress& address : device.Addresses) {
                const TAddress far = address.IsV4() ? remote4 : remote6;
                for (int packet = 0; packet < 3; ++packet) {
                    device.Up += pcap.Packet(address, far, port, 443, 6, 60 + 50 * packet, 1);
                    device.Down += pcap.Packet(far, address, 443, port, 6, 1200 - packet, 1);
                }
                ++port;
            }
        // Between two devices over IPv6: an upload for one, a download for the other.
        const int bytes =
            pcap.Packet(devices[0].Addresses[1], devices[1].Addresses[2], 5353, 5353, 17, 333, 2);
        devices[0].Up += bytes;
        devices[1].Down += bytes;
    }

    Collector collector;
    QVERIFY(SaveLocalNetwork(collector.Folder()));
    QVERIFY(collector.StartAndWait());
    QUdpSocket router;
    for (const Device& device : devices)
        for (const TAddress& address : device.Addresses)
            router.writeDatagram("a " + address.Text() + " b c " + device.Mac + " d br-lan",
                                 QHostAddress::LocalHost, 2056);
    // The reports wait on the port and are taken in before the file is written; the next
    // start reads the devices from it.
    QCOMPARE(collector.Terminate(), 0);
    QVERIFY(collector.StartAndWait());
    QVERIFY(ReplayCapture(capture, version));
    QCOMPARE(collector.Terminate(), 0);

    TDaten saved;
    saved.LoadConfig(ConfigIn(collector.Folder()));
    const auto tables = saved.Lock();
    QCOMPARE(tables->Hosts().size(), devices.size());
    for (const Device& device : devices) {
        const int row = tables->FindHost(device.Addresses.first());
        QVERIFY2(row >= 0, device.Mac.constData());
        const THostRow& host = tables->Hosts()[row];
        QCOMPARE(host.HostMac, device.Mac);
        QCOMPARE(host.HostIpv6.size(), 2);
        QCOMPARE(host.HostUpBytes, device.Up);
        QCOMPARE(host.HostDownBytes, device.Down);
    }
}

void TestReporter::sfprobeSamplesCountToTheDevices_data()
{
    QTest::addColumn<int>("rate");
    QTest::newRow("every packet") << 1;
    QTest::newRow("one packet in ten") << 10;
}

// pmacctd's sfprobe samples a dual-stack capture to the sFlow port. The devices were reported
// with their IPv4 address alone, and the IPv6 /64 is among the local subnets: their IPv6
// addresses join them from the MACs of the sampled frames, so their totals hold their IPv4
// and IPv6 bytes. At rate 1 those are the capture's IP lengths; at rate 10 they are what the
// samples say, read here from the datagrams themselves.
void TestReporter::sfprobeSamplesCountToTheDevices()
{
    QFETCH(int, rate);
    struct Device {
        QByteArray Mac;
        TAddress V4, V6;
        qint64 Up = 0, Down = 0;
    };
    QList<Device> devices;
    for (int i = 0; i < 5; ++i)
        devices << Device{"02:00:00:00:02:1" + QByteArray::number(i),
                          *TAddress::Parse("192.168.1." + QByteArray::number(150 + i)),
                          *TAddress::Parse("2001:db8:1::" + QByteArray::number(0x150 + i, 16))};
    const QByteArray routerMac = "0a:00:00:00:00:01";
    const TAddress remote4 = *TAddress::Parse("93.184.216.34");
    const TAddress remote6 = *TAddress::Parse("2606:4700::1111");
    QTemporaryDir dir;
    const QString capture = dir.filePath(QStringLiteral("sampled.pcap"));
    {
        PcapWriter pcap(capture);
        for (int packet = 0; packet < 40; ++packet)
            for (Device& device : devices)
                for (const TAddress& address : {device.V4, device.V6}) {
                    const TAddress far = address.IsV4() ? remote4 : remote6;
                    pcap.SetMacs(device.Mac, routerMac);
                    device.Up += pcap.Packet(address, far, 40000, 443, 6, 40 + packet, 1);
                    pcap.SetMacs(routerMac, device.Mac);
                    device.Down += pcap.Packet(far, address, 443, 40000, 6, 1000 + packet, 1);
                }
        // sfprobe keeps its last datagram, unfilled, when it ends: the capture ends with
        // frames between two remote hosts, so that it holds none of the devices'.
        pcap.SetMacs(routerMac, "0a:00:00:00:00:02");
        for (int packet = 0; packet < 100; ++packet)
            pcap.Packet(remote4, *TAddress::Parse("198.51.100.9"), 53, 53, 17, 100, 2);
    }

    const QByteArrayList datagrams = SampleCapture(capture, rate);
    QVERIFY(!datagrams.isEmpty());
    const TSampled sampled = ReadSamples(datagrams);
    if (rate == 1) {
        for (const Device& device : devices) {
            QCOMPARE(sampled.From.value(device.V4) + sampled.From.value(device.V6), device.Up);
            QCOMPARE(sampled.To.value(device.V4) + sampled.To.value(device.V6), device.Down);
        }
    } else {
        QVERIFY(sampled.Samples > 0 && sampled.Samples < 400 + 100);
        for (Device& device : devices) {
            device.Up = sampled.From.value(device.V4) + sampled.From.value(device.V6);
            device.Down = sampled.To.value(device.V4) + sampled.To.value(device.V6);
        }
    }

    Collector collector;
    {
        TDaten start;
        start.ReplaceNetworkLists({.LocalSubnets = {"192.168.1", "2001:db8:1::/64"}});
        QVERIFY(start.SaveConfig(ConfigIn(collector.Folder())));
    }
    QVERIFY(collector.StartAndWait());
    QUdpSocket router;
    for (const Device& device : devices)
        router.writeDatagram("a " + device.V4.Text() + " b c " + device.Mac + " d br-lan",
                             QHostAddress::LocalHost, 2056);
    // The reports are taken in before the file is written; the next start has the devices.
    QCOMPARE(collector.Terminate(), 0);
    QVERIFY(collector.StartAndWait());
    for (const QByteArray& datagram : datagrams)
        QCOMPARE(router.writeDatagram(datagram, QHostAddress::LocalHost, 6343),
                 qint64(datagram.size()));
    // What waits on the port is taken in before the file is written.
    QCOMPARE(collector.Terminate(), 0);

    TDaten saved;
    saved.LoadConfig(ConfigIn(collector.Folder()));
    const auto tables = saved.Lock();
    for (const Device& device : devices) {
        const int row = tables->FindHost(device.V4);
        QVERIFY2(row >= 0, device.Mac.constData());
        const THostRow& host = tables->Hosts()[row];
        QCOMPARE(host.HostIpv6.size(), 1);
        QCOMPARE(host.HostIpv6[0].Address, device.V6);
        QCOMPARE(host.HostUpBytes, device.Up);
        QCOMPARE(host.HostDownBytes, device.Down);
    }
}

QTEST_GUILESS_MAIN(TestReporter)
#include "test_reporter.moc"
