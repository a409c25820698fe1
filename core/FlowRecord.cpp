// One decoded NetFlow v5 record, as flow intake hands it to accounting.
#include "core/FlowRecord.h"

#include <algorithm>
#include <cstring>

namespace {
// The decimal text of every octet, made once: formatting an address is four copies.
struct OctetTexts {
    char text[256][3];
    quint8 length[256];
    constexpr OctetTexts()
        : text()
        , length()
    {
        for (int v = 0; v < 256; ++v) {
            int n = 0;
            if (v >= 100)
                text[v][n++] = char('0' + v / 100);
            if (v >= 10)
                text[v][n++] = char('0' + v / 10 % 10);
            text[v][n++] = char('0' + v % 10);
            length[v] = quint8(n);
        }
    }
};
constexpr OctetTexts kOctets;

char* WriteOctet(unsigned value, char* out)
{
    out[0] = kOctets.text[value][0];
    out[1] = kOctets.text[value][1];
    out[2] = kOctets.text[value][2];
    return out + kOctets.length[value];
}
} // namespace

int FormatDotted(quint32 addr, char* out)
{
    // Each octet is written as three bytes and the pointer moves on by its length, so the
    // buffer needs room for three bytes past the last digit.
    char buffer[kDottedMax + 2];
    char* p = WriteOctet(addr >> 24, buffer);
    *p++ = '.';
    p = WriteOctet((addr >> 16) & 0xff, p);
    *p++ = '.';
    p = WriteOctet((addr >> 8) & 0xff, p);
    *p++ = '.';
    p = WriteOctet(addr & 0xff, p);
    const int length = int(p - buffer);
    std::memcpy(out, buffer, size_t(length));
    return length;
}

QByteArray DottedText(quint32 addr)
{
    char buffer[kDottedMax];
    return QByteArray(buffer, FormatDotted(addr, buffer));
}

std::optional<quint32> ParseDotted(QByteArrayView text)
{
    quint32 address = 0;
    int parts = 0;
    int value = -1;
    for (const char c : text) {
        if (c == '.' && value >= 0 && parts < 3) {
            address = address << 8 | quint32(value);
            ++parts;
            value = -1;
        } else if (c >= '0' && c <= '9' && (value = std::max(value, 0) * 10 + (c - '0')) <= 255) {
            continue;
        } else {
            return std::nullopt;
        }
    }
    if (parts != 3 || value < 0)
        return std::nullopt;
    return address << 8 | quint32(value);
}
