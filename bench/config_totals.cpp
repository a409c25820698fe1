// Prints the host count and the summed upload and download counters of a configuration
// file, for comparing what the collector counted with what a generator sent.
//   config_totals FILE
#include "core/Data.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 2)
        return 1;
    TDaten daten;
    daten.LoadConfig(QString::fromLocal8Bit(argv[1]));
    qint64 up = 0;
    qint64 down = 0;
    for (const THostRow& host : daten.Lock()->Hosts()) {
        up += host.HostUpBytes;
        down += host.HostDownBytes;
    }
    std::printf("hosts=%d bytes_out=%lld bytes_in=%lld\n", daten.Lock()->HostCount(),
                static_cast<long long>(up), static_cast<long long>(down));
    return 0;
}
