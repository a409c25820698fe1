// The flow intake path on its own: UDP socket -> decoder -> router tracking -> accounting,
// with 50 dual-stack host rows (each with two IPv6 addresses) and a few local prefixes. Counts the
// flows it took in and the CPU it used, and prints one RESULT line once the sender has gone quiet.
// bench/intake.sh drives it with the load generator and compares it with nfcapd; with "sflow"
// it takes sFlow datagrams, as the collector's sFlow port does.
//   build/bench/bench_intake PORT [MAX_SECONDS] [sflow]
#include "CpuSeconds.h"
#include "intake/FlowDecoder.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const int maxSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 60;
    const bool sflow = argc > 3 && QByteArray(argv[3]) == "sflow";

    TDaten daten;
    // The load generator's local hosts are 192.168.1.1-254, over IPv6 2001:db8:1::192.168.1.x;
    // 50 of them have host rows, reported with both of their addresses and a temporary one.
    daten.ReplaceNetworkLists(
        {.IgnoredAddresses = {"192.168.1.254"},
         .LocalSubnets = {"10.20", "172.16.5", "192.168.1", "2001:db8:1::/64", "fd00::/8"},
         .LocalAddresses = {"198.51.100.7"}});
    for (int i = 1; i <= 50; ++i) {
        const auto tables = daten.Lock();
        const quint32 v4 = 0xC0A80100u + quint32(i);
        const QByteArray mac = "00:11:22:33:44:" + QByteArray::number(i, 16);
        tables->ReportHost(TAddress::V4(v4), mac, "eth0");
        tables->ReportHost(TAddress::OfBits(0x20010db800010000ULL, v4), mac, "eth0");
        tables->ReportHost(TAddress::OfBits(0x20010db800010000ULL, 0xabcd000000000000ULL | v4), mac,
                           "eth0");
    }

    TFlowIntake intake(daten);
    quint64 datagrams = 0;
    quint64 flows = 0;
    QElapsedTimer sinceLast;
    QElapsedTimer sinceFirst;
    TUdpListener listener(TUdpListener::kMaxUdpDatagram,
                          [&](QByteArrayView payload, const TAddress& from, quint16) {
                              if (datagrams++ == 0)
                                  sinceFirst.start();
                              sinceLast.start();
                              const auto status = sflow ? intake.HandleSflowDatagram(payload)
                                                        : intake.HandleDatagram(payload, from);
                              if (status)
                                  flows += quint64(status->Count);
                          });
    QString error;
    if (!listener.Open(port, error)) {
        std::fprintf(stderr, "bench_intake: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("READY port=%u rcvbuf=%d\n", unsigned(port), listener.ReceiveBufferSize());
    std::fflush(stdout);

    QElapsedTimer running;
    running.start();
    const double cpuAtStart = CpuSeconds();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const bool quiet = datagrams > 0 && sinceLast.elapsed() > 1500;
        if (!quiet && running.elapsed() < maxSeconds * 1000)
            return;
        const double cpu = CpuSeconds() - cpuAtStart;
        std::printf("RESULT datagrams=%llu flows=%llu cpu=%.3f active=%.3f\n",
                    static_cast<unsigned long long>(datagrams),
                    static_cast<unsigned long long>(flows), cpu,
                    datagrams ? double(sinceFirst.elapsed() - sinceLast.elapsed()) / 1000.0 : 0.0);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    watch.start(100);
    return QCoreApplication::exec();
}
