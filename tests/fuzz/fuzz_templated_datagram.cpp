// Feeds arbitrary bytes through the NetFlow v9 and IPFIX decoder with templates kept from
// one input to the next, as a live exporter's are: each input is read as v9 and as IPFIX,
// from one of three exporters, so that templates, withdrawals and data sets meet.
#include "intake/TemplateDecoder.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TTemplateStore templates;
    QByteArray datagram(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char version : {char(9), char(10)}) {
        if (datagram.size() >= 2) {
            datagram[0] = 0;
            datagram[1] = version;
        }
        TDecodedDatagram decoded;
        DecodeTemplated(datagram, quint32(size % 3), templates, decoded);
    }
    return 0;
}
