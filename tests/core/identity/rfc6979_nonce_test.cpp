/*
 * Checks the deterministic nonces used for signing against RFC 6979. The first nonce is compared
 * with the published values. Later ones are compared with ReferenceLoop, a second implementation
 * on plain strings and OpenSSL's HMAC that shares no code with the class under test except the hex
 * helpers. Both sides keep state, so each next() must be matched by stepping the reference to its
 * next candidate in range.
 */
#include "core/identity/rfc6979_nonce.h"

#include "p256_test_support.h"

#include <openssl/hmac.h>

#include <gtest/gtest.h>

#include <vector>

namespace qorvex {
namespace {

using identity_test::from_hex;
using identity_test::kOrderHex;
using identity_test::scalar_from_hex;
using identity_test::to_hex;

// The published P-256 / SHA-256 example key of RFC 6979 (appendix A.2.5).
constexpr std::string_view kRfcKey = "C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721";

std::string digest_text(const Sha256& d) { return std::string(reinterpret_cast<const char*>(d.data()), d.size()); }

TEST(Rfc6979Nonces, FirstNonceIsTheRfcsOwnForItsExampleMessages) {
  struct Case {
    std::string_view message;
    std::string_view k;
  };
  const Case kCases[] = {
      {"sample", "A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60"},
      {"test", "D16B6AE827F17175E040871A1C7EC3500192C4C92677336EC2537ACAEE0008E0"},
  };
  const P256Scalar key = scalar_from_hex(kRfcKey);
  for (const auto& c : kCases) {
    Rfc6979Nonces nonces(key, sha256(c.message));
    auto k = nonces.next();
    ASSERT_TRUE(k.ok()) << k.error();
    EXPECT_EQ(to_hex(k->bytes()), c.k) << c.message;
  }
}

// The section 3.2 loop written out plainly, for candidates after the first (which only a
// refused k reaches, so no published vector covers them).
class ReferenceLoop {
 public:
  // Both arguments are raw bytes, 32 each, not hex. The order of the four HMAC steps is fixed by
  // the standard, since each one uses the k_ or v_ just computed.
  ReferenceLoop(const std::string& x, const std::string& h1) {
    std::string h = h1;
    // Upper-case hex of equal length sorts like the numbers it stands for, so strings can be
    // compared. One subtraction is enough, because 2n is above 2^256.
    if (to_hex(h) >= kOrderHex) h = from_hex(subtract_order(to_hex(h)));
    v_ = std::string(32, '\x01');
    k_ = std::string(32, '\x00');
    // The separator is a char on purpose: a string literal "\x00" would end at once and add
    // nothing.
    k_ = mac(v_ + '\x00' + x + h);
    v_ = mac(v_);
    k_ = mac(v_ + '\x01' + x + h);
    v_ = mac(v_);
  }

  // Each call returns the next value the loop would test, in range or not.
  std::string next_candidate() {
    // The first candidate comes straight from the set-up state. Before each later one k_ and v_
    // are renewed, as after a refused value.
    if (started_) {
      k_ = mac(v_ + '\x00');
      v_ = mac(v_);
    }
    started_ = true;
    v_ = mac(v_);
    return v_;
  }

 private:
  std::string mac(const std::string& data) const {
    unsigned char out[32];
    unsigned int length = 0;
    HMAC(EVP_sha256(), k_.data(), static_cast<int>(k_.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), out, &length);
    return std::string(reinterpret_cast<const char*>(out), length);
  }
  // Schoolbook subtraction of n from a 64-digit hex value not below it.
  static std::string subtract_order(const std::string& hex) {
    std::string out(64, '0');
    int borrow = 0;
    // Runs from the last digit to the first so that borrows move left. For a digest of ff bytes
    // the last digit is F - 1 = E; a result below zero gets 16 added and takes one from the next
    // digit.
    for (int i = 63; i >= 0; --i) {
      int d = std::stoi(hex.substr(i, 1), nullptr, 16) - std::stoi(std::string(kOrderHex.substr(i, 1)), nullptr, 16) - borrow;
      borrow = d < 0 ? 1 : 0;
      if (d < 0) d += 16;
      out[i] = "0123456789ABCDEF"[d];
    }
    return out;
  }

  std::string k_, v_;
  bool started_ = false;
};

// A nonce must lie between 1 and n - 1; zero and values from n upward are skipped.
bool in_range(const std::string& candidate) {
  const std::string hex = to_hex(candidate);
  return hex != std::string(64, '0') && hex < kOrderHex;
}

TEST(Rfc6979Nonces, LaterCandidatesFollowTheLoopOfTheStandard) {
  // Besides the published key, the keys are 1 and n - 1, the two ends of the valid range.
  const std::string kKeys[] = {std::string(kRfcKey), "0000000000000000000000000000000000000000000000000000000000000001",
                               std::string(kOrderHex.substr(0, 63)) + "0"};
  const std::vector<std::string> kDigests = {
      digest_text(sha256("sample")),
      std::string(32, '\xff'),  // above n: the digest is reduced before it enters the HMAC
      std::string(32, '\x00'),
  };
  for (const auto& key_hex : kKeys) {
    for (const auto& digest : kDigests) {
      // A Sha256 is filled by hand here, because no message is known that hashes to all ff or all
      // zero bytes.
      Sha256 h{};
      std::copy(digest.begin(), digest.end(), h.begin());
      Rfc6979Nonces nonces(scalar_from_hex(key_hex), h);
      ReferenceLoop reference(from_hex(key_hex), digest);
      // Four nonces take the loop through its renewal step at least three times.
      for (int i = 0; i < 4; ++i) {
        std::string expected = reference.next_candidate();
        while (!in_range(expected)) expected = reference.next_candidate();
        auto k = nonces.next();
        ASSERT_TRUE(k.ok()) << k.error();
        EXPECT_EQ(to_hex(k->bytes()), to_hex(expected)) << key_hex << " candidate " << i;
      }
    }
  }
}

TEST(Rfc6979Nonces, SameKeyAndDigestGiveTheSameSequence) {
  const P256Scalar key = scalar_from_hex(kRfcKey);
  // Two generators with equal input are advanced separately to show that they share no state, and
  // the third differs by one character of the message.
  Rfc6979Nonces a(key, sha256("payload")), b(key, sha256("payload")), other(key, sha256("payload!"));
  auto first = a.next();
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(to_hex(first->bytes()), to_hex(b.next()->bytes()));
  EXPECT_NE(to_hex(first->bytes()), to_hex(other.next()->bytes()));
  EXPECT_NE(to_hex(first->bytes()), to_hex(a.next()->bytes())) << "a second call moves on";
}

}  // namespace
}  // namespace qorvex
