// SHA-256 digests (FIPS 180-4) and their lower-case hexadecimal form, computed here rather
// than by a crypto library, so that hashing a stored document or a page's script does not
// bring one into the process.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

using Sha256 = std::array<std::uint8_t, 32>;

// How the blocks are hashed: the processor's SHA instructions where it has them (x86-64,
// about seven times the speed), portable code everywhere.
enum class Sha256Blocks { kPortable, kShaExtensions };
// The fastest way this processor has; the digests use it.
Sha256Blocks fastest_sha256_blocks();
bool can_hash_sha256_blocks(Sha256Blocks way);

Sha256 sha256(std::string_view bytes);
std::string lower_hex(const std::uint8_t* bytes, std::size_t size);
// The 64 lower-case hexadecimal digits of the SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);

// The SHA-256 digest of bytes added piece by piece, for a text that is never whole in
// memory. A copy goes on from where the original stands, so that two texts that begin
// alike hash their common beginning once.
class Sha256Digester {
 public:
  Sha256Digester();
  // Hashing the blocks one given way, which the processor must be able to run.
  explicit Sha256Digester(Sha256Blocks way);
  Sha256Digester(const Sha256Digester& other) = default;
  Sha256Digester& operator=(const Sha256Digester&) = delete;

  void add(std::string_view bytes);
  // The digest of all that was added; nothing may be added after.
  Sha256 finish();
  // The 64 lower-case hexadecimal digits of finish().
  std::string finish_hex();

 private:
  using Compress = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);
  Compress compress_;
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};  // the bytes of the block not yet complete
  std::size_t buffered_ = 0;              // how many of block_ hold bytes
  std::uint64_t length_ = 0;              // bytes added in all
};

}  // namespace qorvex
