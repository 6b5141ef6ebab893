/*
 * Computes SHA-256 with one of two interchangeable block functions, chosen when a digester is made
 * and called through a pointer. Added bytes flow through a 64-byte buffer that holds only an
 * incomplete block, while whole blocks go straight to the block function, which updates the eight
 * state words. Finishing pads the buffered rest, hashes it and writes the state out as bytes. The
 * one-shot functions are thin wrappers around such a digester, so every path shares the same
 * buffering and padding.
 */
#include "core/crypto/digest.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace qorvex {
namespace {

constexpr std::array<std::uint32_t, 8> kInitialState = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// `n` must lie between 1 and 31, since a shift by 32 bits would be undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

std::uint32_t load_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Runs the compression function over `count` whole 64-byte blocks.
void compress_portable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = load_be32(blocks + 4 * i);
    // Each new word depends on those 16, 15, 7 and 2 places back, so the words must be made in
    // order. The unsigned sums wrap modulo 2^32, as the algorithm requires.
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 =
          h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    // The result is added to the old state rather than stored over it, which chains each block to
    // the ones before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#if defined(__x86_64__)
// The same with the SHA extensions: each sha256rnds2 runs two rounds on the state kept as
// the lanes ABEF and CDGH; sha256msg1 and sha256msg2 extend the message four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void compress_sha_extensions(std::uint32_t* state,
                                                                          const std::uint8_t* blocks,
                                                                          std::size_t count) {
  // Reverses the bytes within each 32-bit lane, because message words are big-endian and the
  // processor loads them little-endian.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // A plain load puts a in the lowest lane. The shuffles and merges regroup the eight words so
  // that, from the highest lane down, the registers read A B E F and C D G H, the layout
  // sha256rnds2 works on.
  const __m128i dcba = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
  __m128i abef = _mm_alignr_epi8(dcba, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, dcba, 0xF0);
  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i words[4];  // the last sixteen message words, four to a lane group
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i w;
      if (group < 4) {
        w = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byte_swap);
      } else {
        // `words` is a ring whose slot about to be overwritten holds the oldest four words. For
        // group 4, which makes words 16 to 19, w16 is words 0 to 3, and the alignr joins w8 and w4
        // into words 9 to 12, those seven places back.
        const __m128i& w16 = words[group % 4];
        const __m128i& w12 = words[(group + 1) % 4];
        const __m128i& w8 = words[(group + 2) % 4];
        const __m128i& w4 = words[(group + 3) % 4];
        w = _mm_sha256msg2_epu32(_mm_add_epi32(_mm_sha256msg1_epu32(w16, w12), _mm_alignr_epi8(w4, w8, 4)), w4);
      }
      words[group % 4] = w;
      __m128i added = _mm_add_epi32(w, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRoundConstants + 4 * group)));
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, added);  // cdgh holds ABEF now, abef CDGH
      // sha256rnds2 takes its two round inputs from the low half, so the upper two sums are moved
      // down for the next two rounds.
      added = _mm_shuffle_epi32(added, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, added);  // and back in their places
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the regrouping, so that the stored state has a to h in order again and either block
  // function could carry on from it.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// The block function also uses SSSE3 and SSE4.1 instructions, so all three features must be
// present. The leaf 1 flags are saved first because the second query overwrites the registers.
bool has_sha_extensions() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  const bool ssse3 = (ecx & bit_SSSE3) != 0;
  const bool sse41 = (ecx & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
  return ssse3 && sse41 && (ebx & bit_SHA) != 0;
}
#endif

}  // namespace

Sha256 sha256(std::string_view bytes) {
  Sha256Digester digester;
  digester.add(bytes);
  return digester.finish();
}

std::string lower_hex(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    // The high half comes first, so the byte 0x4f becomes "4f".
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0x0f];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 digest = sha256(bytes);
  return lower_hex(digest.data(), digest.size());
}

Sha256Blocks fastest_sha256_blocks() {
  // The processor is queried once; initialising a local static is thread-safe, and later calls
  // reuse the answer.
  static const Sha256Blocks fastest =
      can_hash_sha256_blocks(Sha256Blocks::kShaExtensions) ? Sha256Blocks::kShaExtensions : Sha256Blocks::kPortable;
  return fastest;
}

bool can_hash_sha256_blocks(Sha256Blocks way) {
#if defined(__x86_64__)
  if (way == Sha256Blocks::kShaExtensions) return has_sha_extensions();
#endif
  return way == Sha256Blocks::kPortable;
}

Sha256Digester::Sha256Digester() : Sha256Digester(fastest_sha256_blocks()) {}

// On x86-64 a request for the extensions is taken unchecked, and running them on a processor
// without them would fault, so can_hash_sha256_blocks must have agreed. On other platforms the
// portable function stays in place.
Sha256Digester::Sha256Digester(Sha256Blocks way) : compress_(compress_portable), state_(kInitialState) {
#if defined(__x86_64__)
  if (way == Sha256Blocks::kShaExtensions) compress_ = compress_sha_extensions;
#endif
}

// Between calls buffered_ stays below 64. With 10 bytes held, adding 100 takes 54 to complete and
// hash that block, then keeps the remaining 46.
void Sha256Digester::add(std::string_view bytes) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t size = bytes.size();
  length_ += size;
  if (buffered_ > 0) {
    const std::size_t take = std::min(size, block_.size() - buffered_);
    std::memcpy(block_.data() + buffered_, in, take);
    buffered_ += take;
    in += take;
    size -= take;
    if (buffered_ < block_.size()) return;
    compress_(state_.data(), block_.data(), 1);
    buffered_ = 0;
  }
  // Whole blocks are hashed in place without passing through block_; a count of 0 leaves the state
  // as it was.
  compress_(state_.data(), in, size / 64);
  in += size / 64 * 64;
  size %= 64;
  if (size > 0) std::memcpy(block_.data(), in, size);
  buffered_ = size;
}

Sha256 Sha256Digester::finish() {
  // The padding: one 1 bit, zeros up to 8 bytes short of a block's end, then the length in
  // bits, big-endian.
  const std::uint64_t bits = length_ * 8;
  block_[buffered_++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes held, the marker makes 56 and the length
  // still fits; with 56 it makes 57, so this block is filled with zeros and hashed, and the length
  // goes into another one.
  if (buffered_ > block_.size() - 8) {
    std::memset(block_.data() + buffered_, 0, block_.size() - buffered_);
    compress_(state_.data(), block_.data(), 1);
    buffered_ = 0;
  }
  std::memset(block_.data() + buffered_, 0, block_.size() - 8 - buffered_);
  for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  compress_(state_.data(), block_.data(), 1);
  buffered_ = 0;
  Sha256 digest;
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
  }
  return digest;
}

std::string Sha256Digester::finish_hex() {
  const Sha256 digest = finish();
  return lower_hex(digest.data(), digest.size());
}

}  // namespace qorvex
