// SHA-256 speed: the program's own digest (core/crypto/digest.h), each way of hashing
// blocks this processor can run, beside libcrypto's EVP SHA-256 on the same bytes: in one
// call (a stored document of 1, 4 and 10 MB, as kv_patch and kv_load_all hash it) and in
// 64 KiB pieces (as a firmware download streams). Prints MB/s and checks the digests agree.
#include "core/crypto/digest.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

std::string library_hex(const std::string& bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  ::EVP_Digest(bytes.data(), bytes.size(), md, &length, ::EVP_sha256(), nullptr);
  return qorvex::lower_hex(md, length);
}

std::string own_hex(qorvex::Sha256Blocks way, const std::string& bytes, std::size_t piece) {
  qorvex::Sha256Digester digester(way);
  for (std::size_t at = 0; at < bytes.size(); at += piece) digester.add(std::string_view(bytes).substr(at, piece));
  return digester.finish_hex();
}

// The median MB/s of `runs` hashes of `bytes` by `hash`.
template <class Hash>
double megabytes_per_second(const std::string& bytes, int runs, Hash hash, std::string& hex) {
  std::vector<double> rates;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    hex = hash(bytes);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rates.push_back(static_cast<double>(bytes.size()) / 1e6 / seconds);
  }
  std::sort(rates.begin(), rates.end());
  return rates[rates.size() / 2];
}

}  // namespace

int main() {
  int failures = 0;
  for (const std::size_t size : {1'000'000, 4'000'000, 10'000'000}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    std::string library;
    const double library_rate = megabytes_per_second(bytes, 9, library_hex, library);
    std::printf("%5.1f MB  libcrypto           %6.0f MB/s (%6.2f ms)\n", static_cast<double>(size) / 1e6, library_rate,
                static_cast<double>(size) / 1e3 / library_rate);
    for (const auto way : {qorvex::Sha256Blocks::kPortable, qorvex::Sha256Blocks::kShaExtensions}) {
      if (!qorvex::can_hash_sha256_blocks(way)) continue;
      const char* name = way == qorvex::Sha256Blocks::kPortable ? "own portable" : "own SHA extensions";
      for (const std::size_t piece : {size, std::size_t{65536}}) {
        std::string own;
        const double rate = megabytes_per_second(
            bytes, 9, [&](const std::string& b) { return own_hex(way, b, piece); }, own);
        std::printf("          %-19s %6.0f MB/s (%6.2f ms)%s\n", name, rate, static_cast<double>(size) / 1e3 / rate,
                    piece == size ? "" : ", in 64 KiB pieces");
        if (own != library) {
          std::printf("  digests differ: %s %s, libcrypto %s\n", name, own.c_str(), library.c_str());
          ++failures;
        }
      }
    }
  }
  return failures == 0 ? 0 : 1;
}
