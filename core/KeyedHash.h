// The hash of every table keyed by what arrives from outside (addresses, exporter streams,
// templates). Qt's tables take a bucket from the hash's low bits and probe on from there, so
// a hash whose collisions can be computed without the table's seed lets a sender pile its
// keys into one run of buckets and make every look-up, insert and removal walk it. These
// keys go through SipHash-1-3 (Aumasson and Bernstein; one compression and three
// finalisation rounds, as hash tables use it) keyed by the table's seed, random per process:
// a keyed hash made for this, whose collisions cannot be found without the key. Inline: it
// is on the path of every flow.
#pragma once

#include <QtGlobal>
#include <cstddef>

namespace KeyedHashDetail {
constexpr quint64 Rotl(quint64 x, int b)
{
    return (x << b) | (x >> (64 - b));
}

struct TSipState {
    quint64 V0, V1, V2, V3;

    constexpr void Round()
    {
        V0 += V1;
        V1 = Rotl(V1, 13);
        V1 ^= V0;
        V0 = Rotl(V0, 32);
        V2 += V3;
        V3 = Rotl(V3, 16);
        V3 ^= V2;
        V0 += V3;
        V3 = Rotl(V3, 21);
        V3 ^= V0;
        V2 += V1;
        V1 = Rotl(V1, 17);
        V1 ^= V2;
        V2 = Rotl(V2, 32);
    }
    constexpr void Absorb(quint64 m)
    {
        V3 ^= m;
        Round();
        V0 ^= m;
    }
};
} // namespace KeyedHashDetail

// SipHash-1-3 of the words (64 bits each, as one message of 8 bytes a word), keyed by seed.
template <typename... Words> constexpr size_t KeyedHash(size_t seed, Words... words)
{
    using KeyedHashDetail::TSipState;
    // A 128-bit key from the seed: its two halves differ, as the algorithm wants.
    const quint64 k0 = quint64(seed);
    const quint64 k1 = (quint64(seed) * 0x9E3779B97F4A7C15ULL) ^ 0x5851F42D4C957F2DULL;
    TSipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
                k1 ^ 0x7465646279746573ULL};
    (s.Absorb(quint64(words)), ...);
    s.Absorb(quint64(sizeof...(Words) * 8) << 56); // the length, no bytes left over
    s.V2 ^= 0xff;
    s.Round();
    s.Round();
    s.Round();
    return size_t(s.V0 ^ s.V1 ^ s.V2 ^ s.V3);
}
