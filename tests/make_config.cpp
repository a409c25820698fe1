// Writes a configuration file with local subnets and an ignored address, for trying the
// collector out by hand (scripts/screenshot.sh, tests/fuzz/live-fuzz.sh).
//   make_config FILE LOCAL_SUBNET[,LOCAL_SUBNET...] [IGNORED_ADDRESS]
#include "core/Data.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: make_config FILE LOCAL_SUBNET[,LOCAL_SUBNET...] [IGNORED_ADDRESS]\n");
        return 1;
    }
    TDaten daten;
    TNetworkLists lists{.LocalSubnets = QByteArray(argv[2]).split(',')};
    if (argc > 3)
        lists.IgnoredAddresses = {QByteArray(argv[3])};
    daten.ReplaceNetworkLists(lists);
    return daten.SaveConfig(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
