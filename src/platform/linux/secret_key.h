// Key bytes that are wiped from memory when they go away.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>

namespace qorvex {

// Owns N bytes of key material and overwrites them when destroyed. It is never copied
// by accident: a second copy is asked for with clone(), and a move wipes the source.
template <std::size_t N>
class SecretKey {
 public:
  SecretKey() = default;
  ~SecretKey() { wipe(); }
  SecretKey(const SecretKey&) = delete;
  SecretKey& operator=(const SecretKey&) = delete;
  SecretKey(SecretKey&& other) noexcept : bytes_(other.bytes_) { other.wipe(); }
  SecretKey& operator=(SecretKey&& other) noexcept {
    if (this != &other) {
      bytes_ = other.bytes_;
      other.wipe();
    }
    return *this;
  }

  SecretKey clone() const {
    SecretKey copy;
    copy.bytes_ = bytes_;
    return copy;
  }

  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  static constexpr std::size_t size() { return N; }

 private:
  void wipe() { explicit_bzero(bytes_.data(), N); }

  std::array<unsigned char, N> bytes_{};
};

}  // namespace qorvex
