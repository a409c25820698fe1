// What the lists of what devices talk to cost: memory per device with full lists (20,000
// devices, each with more remotes and ports than its lists hold), the time of a sketch's
// count of a held and of a new key, and a remote's lookup in MaxMind-format files (written
// here with the tests' writer), first and cached.
//   build/bench/bench_top
#include "core/TalkLists.h"
#include "remotes/RemoteDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {
long ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

TAddress Remote(quint32 i)
{
    return TAddress::V4(0xC6336400u + i); // 198.51.100.0 and on
}

void Memory()
{
    constexpr int kDevices = 20000;
    const long before = ResidentKb();
    TTalkLists lists(2 * kDevices);
    for (int device = 0; device < kDevices; ++device) {
        const int slot = lists.NewSlot("00:11:22:" + QByteArray::number(device));
        for (quint32 i = 0; i < 64; ++i)
            lists.Add(slot, Remote(i + quint32(device)), quint16(1000 + i % 40), 1000 + i);
    }
    const long after = ResidentKb();
    std::printf("full lists of %d devices: %.0f bytes a device (TDeviceTalk itself %zu)\n",
                kDevices, double(after - before) * 1024.0 / kDevices, sizeof(TDeviceTalk));
}

void Counting()
{
    constexpr int kRounds = 2'000'000;
    using TRemotes = TTopSketch<TAddress, TDeviceTalk::kRemotes, TTalkHash>;
    const auto nsPerCount = [](auto&& remoteOf) {
        TRemotes sketch;
        quint64 draw = 7;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRounds; ++i) {
            draw = draw * 6364136223846793005u + 1442695040888963407u;
            sketch.Add(remoteOf(i, draw), qint64(40 + (draw >> 33) % 1460));
        }
        return double(timer.nsecsElapsed()) / kRounds;
    };
    const double held = nsPerCount([](int i, quint64) { return Remote(quint32(i % 32)); });
    // flowgen's traffic: 256 remotes drawn evenly, most of them not held at any time.
    const double tail = nsPerCount([](int, quint64 draw) { return Remote(quint32(draw >> 56)); });
    const double flood = nsPerCount([](int i, quint64) { return Remote(quint32(i)); });
    std::printf("a count: %.1f ns for a held remote, %.1f ns amid 256 remotes drawn evenly, "
                "%.1f ns for a remote never seen before (a full sketch)\n",
                held, tail, flood);
}

void Lookups()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("asn.mmdb"));
    QStringList arguments{QStringLiteral(TARVIK_SOURCE "/tests/write_mmdb.pl"),
                          QStringLiteral("asn"), file};
    for (int net = 0; net < 200; ++net)
        arguments << QStringLiteral("10.%1.0.0/16=%2=Network %1").arg(net).arg(64500 + net);
    if (QProcess::execute(QStringLiteral("perl"), arguments) != 0) {
        std::printf("lookups: no database (perl with MaxMind::DB::Writer is needed)\n");
        return;
    }
    TRemoteDb db;
    db.SetFiles({file});
    constexpr int kAddresses = 10000, kRounds = 100;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kAddresses; ++i)
        db.Lookup(TAddress::V4(0x0A000000u + quint32(i) * 4099));
    const double firstNs = double(timer.nsecsElapsed()) / kAddresses;
    timer.restart();
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kAddresses; ++i)
            db.Lookup(TAddress::V4(0x0A000000u + quint32(i) * 4099));
    const double cachedNs = double(timer.nsecsElapsed()) / (kAddresses * kRounds);
    std::printf("a lookup: %.0f ns the first time, %.0f ns cached\n", firstNs, cachedNs);
}
} // namespace

int main()
{
    Memory();
    Counting();
    Lookups();
    return 0;
}
