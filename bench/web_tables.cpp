// Writes a configuration file with the local network 10 and COUNT hosts, each with traffic
// and online at the moment of writing, plus 20 routers and 1,000 wireless clients: the
// tables bench/web.sh serves.
//   web_tables FILE COUNT
#include "core/Data.h"
#include "naming/VendorList.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    // Exactly two arguments are needed: the file to write and the host count.
    if (argc != 3) {
        std::fprintf(stderr, "usage: web_tables FILE COUNT\n");
        return 1;
    }
    // std::atoi gives 0 for text that is not a number, and the host loop does not run for 0 or a
    // negative count, so the file then has only the routers and clients.
    const int count = std::atoi(argv[2]);
    TDaten daten;
    daten.ReplaceNetworkLists({.LocalSubnets = {"10"}});
    const QList<QByteArray>& vendors = TVendorList::Registry().Lines();
    {
        // The lock lasts until the closing brace, so every row is added before SaveConfig runs.
        const auto tables = daten.Lock();
        const double now = tables->NowFraction();
        for (int i = 0; i < 20; ++i)
            tables->AddRouterRow(TRouterRow{TAddress::V4(0xC0A80001u + quint32(i)),
                                            123456,
                                            QTime(12, 0),
                                            qint64(i) << 30,
                                            qint64(i) << 28,
                                            123400,
                                            56,
                                            {},
                                            0});
        for (int i = 0; i < count; ++i) {
            const TAddress ip = TAddress::V4(10u << 24 | quint32(i + 1));
            const int row = tables->AddHostRow(
                ip, vendors[(i * 7) % vendors.size()].left(8) + ":12:34:56", "wlan0");
            THostRow& h = tables->HostRowAt(row);
            h.HostUpBytes = qint64(i) * 1000;
            h.HostDownBytes = qint64(i) * 7000;
            // Last seen and last traffic are both the moment of writing, which makes every host
            // online.
            h.HostLastSeen = now;
            h.HostLastTraffic = now;
            h.HostName = "host-" + QByteArray::number(i);
        }
        // Client i = 300 gets a hardware address ending ":AA:01:2c", from 300 / 256 = 1 and 300 %
        // 256 = 0x2c. Its signal text runs from -40 down to -89 and repeats every 50 clients.
        for (int i = 0; i < 1000; ++i)
            tables->AddOrUpdateClientRow(
                vendors[(i * 3) % vendors.size()].left(8) +
                    ":AA:" + QByteArray::number(i / 256, 16).rightJustified(2, '0') + ':' +
                    QByteArray::number(i % 256, 16).rightJustified(2, '0'),
                QByteArray::number(-40 - i % 50), TAddress::V4(0xC0A80001u), "hall");
    }
    // The exit status is 0 when the file was saved and 1 otherwise.
    return daten.SaveConfig(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
