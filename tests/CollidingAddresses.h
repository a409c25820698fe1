// IPv6 addresses made to share a bucket of an address hash that is not keyed: one that
// multiplies both halves by constants, folds, and XORs the seed in last. Its low bits, which
// pick a table's bucket, are then the same for every seed, so a sender can compute such
// addresses offline. The tests and the flood benchmark use them to show that the tables'
// keyed hash spreads them as it spreads random ones.
#pragma once

#include "core/Address.h"

#include <vector>

namespace Colliding {
constexpr quint64 kHighFactor = 0x9E3779B97F4A7C15ULL;
constexpr quint64 kLowFactor = 0xC2B2AE3D27D4EB4FULL;

inline size_t UnkeyedHash(const TAddress& address, size_t seed)
{
    const quint64 mixed = (address.High() * kHighFactor) ^ (address.Low() * kLowFactor);
    return size_t(mixed ^ (mixed >> 29)) ^ seed;
}

// The inverse of an odd factor modulo 2^64 (Newton's iteration).
constexpr quint64 Inverse(quint64 odd)
{
    quint64 x = odd;
    for (int i = 0; i < 6; ++i)
        x *= 2 - odd * x;
    return x;
}

// count addresses of the /64 prefix (its high 64 bits) whose unkeyed hash has 20 low bits of
// 0: the mixed value is k<<49, so the folded value's low 20 bits are 0 whatever k is.
inline std::vector<TAddress> Addresses(quint64 prefix, int count)
{
    std::vector<TAddress> out;
    for (quint64 k = 1; int(out.size()) < count; ++k)
        out.push_back(
            TAddress::OfBits(prefix, ((k << 49) ^ (prefix * kHighFactor)) * Inverse(kLowFactor)));
    return out;
}
} // namespace Colliding
