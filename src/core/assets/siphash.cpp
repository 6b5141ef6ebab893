/*
 * Computes SipHash in two stages: absorb mixes key and input into a four-word state, then
 * siphash_64 or siphash_128 finalises it. The round counts are template arguments, so one body
 * serves both SipHash-1-3 and SipHash-2-4. A change to a constant or to the order of steps changes
 * the hashes and so breaks the slots of tables already built.
 */
#include "core/assets/siphash.h"

#include <bit>

namespace qorvex {
namespace {

struct SipState {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  void rounds(int count) {
    for (int i = 0; i < count; ++i) round();
  }

  uint64_t digest() const { return v0 ^ v1 ^ v2 ^ v3; }
};

uint64_t read_le64(const unsigned char* p, size_t count) {
  uint64_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= uint64_t{p[i]} << (8 * i);
  return value;
}

// Initialisation and compression, shared by both output widths. `wide` selects the
// 128-bit variant, which changes v1 at initialisation.
template <int C>
SipState absorb(uint64_t k0, uint64_t k1, std::string_view bytes, bool wide) {
  SipState s{0x736f6d6570736575ULL ^ k0, 0x646f72616e646f6dULL ^ k1,
             0x6c7967656e657261ULL ^ k0, 0x7465646279746573ULL ^ k1};
  if (wide) s.v1 ^= 0xee;

  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t full = bytes.size() - bytes.size() % 8;
  for (size_t i = 0; i < full; i += 8) {
    const uint64_t m = read_le64(p + i, 8);
    s.v3 ^= m;
    s.rounds(C);
    s.v0 ^= m;
  }
  // This last block is present even for empty input. It holds the 0 to 7 left-over bytes at the
  // low end and the length modulo 256 in the top byte. For 11 bytes, three land in bits 0 to 23
  // and the number 11 in bits 56 to 63.
  const uint64_t last = (uint64_t{bytes.size() & 0xff} << 56) | read_le64(p + full, bytes.size() - full);
  s.v3 ^= last;
  s.rounds(C);
  s.v0 ^= last;
  return s;
}

}  // namespace

template <int C, int D>
uint64_t siphash_64(uint64_t k0, uint64_t k1, std::string_view bytes) {
  SipState s = absorb<C>(k0, k1, bytes, false);
  s.v2 ^= 0xff;
  s.rounds(D);
  return s.digest();
}

template <int C, int D>
Hash128 siphash_128(uint64_t k0, uint64_t k1, std::string_view bytes) {
  SipState s = absorb<C>(k0, k1, bytes, true);
  s.v2 ^= 0xee;
  s.rounds(D);
  // The second half continues from this same state, so h1 must be taken before v1 changes.
  const uint64_t h1 = s.digest();
  s.v1 ^= 0xdd;
  s.rounds(D);
  return Hash128{h1, s.digest()};
}

// The templates are defined in this source file, so a new pair of round counts needs its own
// instantiation here to link elsewhere.
template uint64_t siphash_64<1, 3>(uint64_t, uint64_t, std::string_view);
template uint64_t siphash_64<2, 4>(uint64_t, uint64_t, std::string_view);
template Hash128 siphash_128<1, 3>(uint64_t, uint64_t, std::string_view);
template Hash128 siphash_128<2, 4>(uint64_t, uint64_t, std::string_view);

Hash128 siphash13_128(uint64_t k0, uint64_t k1, std::string_view bytes) {
  return siphash_128<1, 3>(k0, k1, bytes);
}

}  // namespace qorvex
