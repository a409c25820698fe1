// An IP address as the tables hold it: IPv4 or IPv6 in 16 bytes, an IPv4 address held as its
// IPv4-mapped IPv6 form (::ffff:a.b.c.d), so that one type, one hash and one comparison serve
// both. Text is made and read only at the edges: the file, the database, the screen.
#pragma once

#include "core/KeyedHash.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>
#include <compare>
#include <optional>

class TAddress {
public:
    // The longest text an address is written as ("ffff:ffff:...:ffff", 39 bytes; an
    // IPv4-mapped address as "::ffff:255.255.255.255" never: it is written dotted).
    static constexpr int kTextMax = 39;

    // No address (all zero, "::"): what a row holds when its address could not be read.
    constexpr TAddress() = default;
    static constexpr TAddress V4(quint32 address)
    {
        return TAddress(0, quint64(0xffff) << 32 | address);
    }
    // 16 bytes in network order.
    static TAddress V6(const uchar* bytes);
    // The 128 bits as High() and Low() give them.
    static constexpr TAddress OfBits(quint64 high, quint64 low) { return TAddress(high, low); }

    // A dotted IPv4 address (four decimal parts 0-255 without leading zeros, the form every
    // router writes) or a textual IPv6 address (RFC 4291, with "::" and a dotted tail);
    // nothing for any other text.
    static std::optional<TAddress> Parse(QByteArrayView text);

    bool IsNone() const { return m_high == 0 && m_low == 0; }
    bool IsV4() const { return m_high == 0 && m_low >> 32 == 0xffff; }
    bool IsV6() const { return !IsV4() && !IsNone(); }
    quint32 V4Value() const { return quint32(m_low); }
    // The 128 bits, the first byte in the top bits of High().
    quint64 High() const { return m_high; }
    quint64 Low() const { return m_low; }

    // Dotted for IPv4, RFC 5952 for IPv6 (lower case, the longest run of zero groups as
    // "::"), empty for no address. Write() needs kTextMax bytes at out and returns the length.
    int Write(char* out) const;
    QByteArray Text() const;

    // The first bits bits of the address, the rest zero.
    TAddress Prefix(int bits) const;

    auto operator<=>(const TAddress&) const = default;

private:
    constexpr TAddress(quint64 high, quint64 low)
        : m_high(high)
        , m_low(low)
    {
    }

    quint64 m_high = 0;
    quint64 m_low = 0;
};

// Keyed by the table's seed: addresses come from datagrams (core/KeyedHash.h).
inline size_t qHash(const TAddress& address, size_t seed = 0)
{
    return KeyedHash(seed, address.High(), address.Low());
}

// Four decimal numbers from 0 to 255, without leading zeros, joined by ".".
bool IsDottedAddress(QByteArrayView text);
