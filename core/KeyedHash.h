// The hash of every table keyed by what arrives from outside (addresses, exporter streams,
// templates). Qt's tables take a bucket from the hash's low bits and probe on from there, so
// a hash whose collisions can be computed without the table's seed lets a sender pile its
// keys into one run of buckets and make every look-up, insert and removal walk it. These
// keys go through SipHash-1-3 keyed by the table's seed (random per process), a keyed hash
// made for exactly this: its collisions cannot be found without the key.
#pragma once

#include <QtGlobal>
#include <cstddef>

// SipHash-1-3 of count 64-bit words, keyed by seed.
size_t SipHashWords(size_t seed, const quint64* words, int count);

template <typename... Words> size_t KeyedHash(size_t seed, Words... words)
{
    const quint64 packed[] = {quint64(words)...};
    return SipHashWords(seed, packed, int(sizeof...(Words)));
}
