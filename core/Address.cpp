// IP addresses: IPv4 and IPv6 in one type, read from and written as text at the edges.
#include "core/Address.h"

#include <array>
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

// Writes addr as a dotted address ("192.168.1.7") into out, which holds at least 15 bytes;
// returns the length. No allocation.
int FormatDotted(quint32 addr, char* out)
{
    // Each octet is written as three bytes and the pointer moves on by its length, so the
    // buffer needs room for three bytes past the last digit.
    char buffer[15 + 2];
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

quint64 Load64(const uchar* p)
{
    quint64 value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | p[i];
    return value;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A dotted IPv4 address, strictly: four parts of one to three digits, 0 to 255, no
// leading zero.
std::optional<quint32> ParseStrictDotted(QByteArrayView text)
{
    quint32 address = 0;
    qsizetype at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.')
                return std::nullopt;
            ++at;
        }
        const qsizetype start = at;
        int value = 0;
        while (at < text.size() && at - start < 4 && text[at] >= '0' && text[at] <= '9')
            value = value * 10 + (text[at++] - '0');
        const qsizetype digits = at - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        address = address << 8 | quint32(value);
    }
    if (at != text.size())
        return std::nullopt;
    return address;
}

// An IPv6 address in any form RFC 4291 allows: eight groups of up to four hexadecimal
// digits, one "::" for a run of zero groups, the last 32 bits optionally dotted.
std::optional<std::array<quint16, 8>> ParseV6Groups(QByteArrayView text)
{
    std::array<quint16, 8> groups{};
    int count = 0;
    int gap = -1; // where "::" stands, in groups
    qsizetype at = 0;
    if (text.size() < 2 || text.size() > 45)
        return std::nullopt;
    if (text.startsWith("::")) {
        gap = 0;
        at = 2;
    } else if (text[0] == ':') {
        return std::nullopt;
    }
    while (at < text.size()) {
        if (count == 8)
            return std::nullopt;
        const qsizetype start = at;
        int value = 0;
        while (at < text.size() && at - start < 5 && HexValue(text[at]) >= 0)
            value = value << 4 | HexValue(text[at++]);
        const qsizetype digits = at - start;
        if (at < text.size() && text[at] == '.') { // a dotted tail: the last two groups
            const std::optional<quint32> v4 = ParseStrictDotted(text.sliced(start));
            if (!v4 || count > 6)
                return std::nullopt;
            groups[size_t(count++)] = quint16(*v4 >> 16);
            groups[size_t(count++)] = quint16(*v4);
            at = text.size();
            break;
        }
        if (digits == 0 || digits > 4)
            return std::nullopt;
        groups[size_t(count++)] = quint16(value);
        if (at == text.size())
            break;
        if (text[at] != ':')
            return std::nullopt;
        ++at;
        if (at < text.size() && text[at] == ':') {
            if (gap >= 0)
                return std::nullopt;
            gap = count;
            ++at;
        } else if (at == text.size()) {
            return std::nullopt; // a single final ":"
        }
    }
    if (gap < 0)
        return count == 8 ? std::optional(groups) : std::nullopt;
    if (count == 8)
        return std::nullopt; // "::" must stand for at least one group
    std::array<quint16, 8> filled{};
    for (int i = 0; i < gap; ++i)
        filled[size_t(i)] = groups[size_t(i)];
    const int tail = count - gap;
    for (int i = 0; i < tail; ++i)
        filled[size_t(8 - tail + i)] = groups[size_t(gap + i)];
    return filled;
}

char* WriteHex(quint16 group, char* out)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
        const int digit = (group >> shift) & 0xf;
        if (digit != 0 || started || shift == 0) {
            *out++ = kDigits[digit];
            started = true;
        }
    }
    return out;
}
} // namespace

TAddress TAddress::V6(const uchar* bytes)
{
    return TAddress(Load64(bytes), Load64(bytes + 8));
}

std::optional<TAddress> TAddress::Parse(QByteArrayView text)
{
    if (const std::optional<quint32> v4 = ParseStrictDotted(text))
        return V4(*v4);
    const std::optional<std::array<quint16, 8>> groups = ParseV6Groups(text);
    if (!groups)
        return std::nullopt;
    quint64 high = 0;
    quint64 low = 0;
    for (int i = 0; i < 4; ++i) {
        high = high << 16 | (*groups)[size_t(i)];
        low = low << 16 | (*groups)[size_t(i + 4)];
    }
    return TAddress(high, low);
}

int TAddress::Write(char* out) const
{
    if (IsNone())
        return 0;
    if (IsV4())
        return FormatDotted(V4Value(), out);
    std::array<quint16, 8> groups{};
    for (int i = 0; i < 4; ++i) {
        groups[size_t(i)] = quint16(m_high >> (48 - 16 * i));
        groups[size_t(i + 4)] = quint16(m_low >> (48 - 16 * i));
    }
    // The longest run of two or more zero groups, the first of equal ones, becomes "::".
    int bestStart = -1;
    int bestLength = 1;
    for (int i = 0; i < 8;) {
        int j = i;
        while (j < 8 && groups[size_t(j)] == 0)
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j == i ? i + 1 : j;
    }
    char* p = out;
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            *p++ = ':';
            *p++ = ':';
            i += bestLength - 1;
            continue;
        }
        if (i > 0 && i != bestStart + bestLength)
            *p++ = ':';
        p = WriteHex(groups[size_t(i)], p);
    }
    return int(p - out);
}

QByteArray TAddress::Text() const
{
    char buffer[kTextMax];
    return QByteArray(buffer, Write(buffer));
}

TAddress TAddress::Prefix(int bits) const
{
    const auto keep = [](quint64 half, int n) {
        return n <= 0 ? 0 : n >= 64 ? half : half & ~(~quint64(0) >> n);
    };
    return TAddress(keep(m_high, bits), keep(m_low, bits - 64));
}

bool IsDottedAddress(QByteArrayView text)
{
    return ParseStrictDotted(text).has_value();
}
