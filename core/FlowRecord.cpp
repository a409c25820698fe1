// One decoded NetFlow v5 record, as flow intake hands it to accounting.
#include "core/FlowRecord.h"

namespace {
char* WriteOctet(unsigned value, char* out)
{
    if (value >= 100)
        *out++ = char('0' + value / 100);
    if (value >= 10)
        *out++ = char('0' + value / 10 % 10);
    *out++ = char('0' + value % 10);
    return out;
}
} // namespace

int FormatDotted(quint32 addr, char* out)
{
    char* p = WriteOctet(addr >> 24, out);
    *p++ = '.';
    p = WriteOctet((addr >> 16) & 0xff, p);
    *p++ = '.';
    p = WriteOctet((addr >> 8) & 0xff, p);
    *p++ = '.';
    p = WriteOctet(addr & 0xff, p);
    return int(p - out);
}

QByteArray DottedText(quint32 addr)
{
    char buffer[kDottedMax];
    return QByteArray(buffer, FormatDotted(addr, buffer));
}
