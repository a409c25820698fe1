// The flow intake path on its own: UDP socket -> decoder -> router tracking -> accounting,
// with 50 host rows and a few local subnets. Counts the flows it took in and the CPU it
// used, and prints one RESULT line once the sender has gone quiet. bench/intake.sh drives
// it with the load generator and compares it with nfcapd.
//   build/bench/bench_intake PORT [MAX_SECONDS]
#include "intake/FlowDecoder.h"
#include "intake/FlowIntake.h"
#include "intake/UdpListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 1;
    const quint16 port = quint16(QByteArray(argv[1]).toUInt());
    const int maxSeconds = argc > 2 ? QByteArray(argv[2]).toInt() : 60;

    TDaten daten;
    // The load generator's local hosts are 192.168.1.1-254; 50 of them have host rows.
    daten.ReplaceNetworkLists({.IgnoredAddresses = {"192.168.1.254"},
                               .LocalSubnets = {"10.20", "172.16.5", "192.168.1"},
                               .LocalAddresses = {"198.51.100.7"}});
    for (int i = 1; i <= 50; ++i)
        daten.Lock()->AddHostRow(TAddress::V4(0xC0A80100u + quint32(i)), "00:11:22:33:44:55",
                                 "eth0");

    TFlowIntake intake(daten);
    quint64 datagrams = 0;
    quint64 flows = 0;
    QElapsedTimer sinceLast;
    QElapsedTimer sinceFirst;
    TUdpListener listener(TUdpListener::kMaxFlowDatagram,
                          [&](QByteArrayView payload, const TAddress& from, quint16) {
                              if (datagrams++ == 0)
                                  sinceFirst.start();
                              sinceLast.start();
                              if (const auto status = intake.HandleDatagram(payload, from))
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
