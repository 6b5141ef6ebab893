// SipHash keyed hash (Aumasson and Bernstein) as the reference implementation defines it,
// with 64-bit and 128-bit output. The asset table indexes its keys with SipHash-1-3/128.
#pragma once

#include <cstdint>
#include <string_view>

namespace qorvex {

// The two 64-bit halves of a 128-bit tag: h1 is the first eight output bytes read as a
// little-endian number, h2 the last eight.
struct Hash128 {
  uint64_t h1;
  uint64_t h2;
};

// SipHash-c-d over `bytes` (no length prefix, no terminator) with the key (k0, k1), where
// k0 is the key's first eight bytes read as a little-endian number. Instantiated for
// <1, 3> and <2, 4>.
template <int CompressionRounds, int FinalizationRounds>
uint64_t siphash_64(uint64_t k0, uint64_t k1, std::string_view bytes);

template <int CompressionRounds, int FinalizationRounds>
Hash128 siphash_128(uint64_t k0, uint64_t k1, std::string_view bytes);

// SipHash-1-3 with 128-bit output: the hash of the asset table's perfect-hash index.
Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view bytes);

}  // namespace qorvex
