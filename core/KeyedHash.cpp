// SipHash-1-3 over 64-bit words (Aumasson and Bernstein; one compression and three
// finalisation rounds, as hash tables use it).
#include "core/KeyedHash.h"

namespace {
constexpr quint64 Rotl(quint64 x, int b)
{
    return (x << b) | (x >> (64 - b));
}

struct TState {
    quint64 V0, V1, V2, V3;

    void Round()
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
    void Absorb(quint64 m)
    {
        V3 ^= m;
        Round();
        V0 ^= m;
    }
};
} // namespace

size_t SipHashWords(size_t seed, const quint64* words, int count)
{
    // A 128-bit key from the seed: its two halves differ, as the algorithm wants.
    const quint64 k0 = quint64(seed);
    const quint64 k1 = quint64(seed) * 0x9E3779B97F4A7C15ULL ^ 0x5851F42D4C957F2DULL;
    TState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
    for (int i = 0; i < count; ++i)
        s.Absorb(words[i]);
    s.Absorb(quint64(count * 8) << 56); // the length in the last block, no bytes left over
    s.V2 ^= 0xff;
    s.Round();
    s.Round();
    s.Round();
    return size_t(s.V0 ^ s.V1 ^ s.V2 ^ s.V3);
}
