// The vault, identity and firmware-key checks: their success on the real primitives and
// each failure detail through a fake.
#include "core/selftest/protection_checks.h"

#include "base/base64.h"
#include "platform/file_system.h"
#include "platform/linux/keyfile_data_protector.h"
#include "support/scratch_dir.h"
#include "tools/device-emulator/test_signing_key.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace qorvex {
namespace {

// Runs the three protection checks and compares each outcome's ok flag and exact detail text.
// Success comes from working parts: the key file protector, the system signing steps and a test
// signing key. Failures come from bending one dependency at a time: a FakeProtector with one
// fault, a SigningSteps with one function swapped, or a verifier that accepts everything. Each
// table case builds its own fake, so nothing carries over from one case to the next.
TEST(VaultCheck, PassesOnTheKeyFileProtection) {
  testing::ScratchDir dir;
  KeyfileDataProtector protector(dir / "keys", system_file_system());
  const auto outcome = check_vault(protector, "entropy");
  EXPECT_TRUE(outcome.ok) << outcome.detail;
  // version byte, nonce, 32 bytes, tag
  EXPECT_EQ(outcome.detail, "data protection seal and unseal, 32 to 61 bytes, tampering rejected");
  EXPECT_FALSE(outcome.data);
}

// A protector that misbehaves in one chosen way, otherwise a trivially reversible one.
class FakeProtector final : public DataProtector {
 public:
  // The first four faults after kNone... act in different places: kProtectFails to kShortBlob
  // change what protect returns, while the other three let protect work normally and change
  // unprotect.
  enum class Fault { kNone, kProtectFails, kReturnsPlain, kPlainBehindHeader, kShortBlob, kOpensTampered,
                     kUnprotectFails, kChangesSecret };
  explicit FakeProtector(Fault fault) : fault_(fault) {}

  Result<std::string> protect(std::string_view plain, std::string_view) override {
    switch (fault_) {
      case Fault::kProtectFails: return Error{"SECRET_PROTECT_FAILED: no key"};
      case Fault::kReturnsPlain: return std::string(plain);
      // The plaintext sits at offset 3, so comparing the whole blob with the secret would miss it.
      // The expected detail is the same as for the bare plaintext, which makes the check look
      // inside the blob.
      case Fault::kPlainBehindHeader: return "HDR" + std::string(plain);
      // As long as the 32-byte secret and with other content, so only the missing room for any
      // overhead gives it away.
      case Fault::kShortBlob: return std::string(32, 'b');
      default: break;
    }
    // XOR with 0x33 changes every byte and undoes itself, so unprotect runs the same loop to
    // restore the secret. The tag adds four bytes: a 32-byte secret becomes a 36-byte blob.
    std::string blob(plain);
    for (auto& c : blob) c = static_cast<char>(c ^ 0x33);
    return blob + "tag1";
  }
  Result<std::string> unprotect(std::string_view blob, std::string_view) override {
    if (fault_ == Fault::kUnprotectFails) return Error{"SECRET_UNPROTECT_FAILED: bad tag"};
    // The size test must come first, because size() - 4 would wrap around for a shorter blob and
    // substr would throw. Only a change that reaches the last four bytes is noticed; one further
    // forward opens without an error and yields different text.
    if (blob.size() < 4 || (blob.substr(blob.size() - 4) != "tag1" && fault_ != Fault::kOpensTampered))
      return Error{"SECRET_UNPROTECT_FAILED: changed"};
    std::string plain(blob.substr(0, blob.size() - 4));
    for (auto& c : plain) c = static_cast<char>(c ^ 0x33);
    // Flips one bit and keeps the length, so only comparing the content reveals it.
    if (fault_ == Fault::kChangesSecret) plain[0] = static_cast<char>(plain[0] ^ 1);
    return plain;
  }

 private:
  Fault fault_;
};

TEST(VaultCheck, FailureDetails) {
  using F = FakeProtector::Fault;
  const std::vector<std::pair<F, std::string>> cases = {
      {F::kNone, ""},
      {F::kProtectFails, "SECRET_PROTECT_FAILED: no key"},
      {F::kReturnsPlain, "data protection returned the plaintext"},
      {F::kPlainBehindHeader, "data protection returned the plaintext"},
      {F::kShortBlob, "data protection returned the plaintext"},
      {F::kOpensTampered, "data protection accepted a tampered blob"},
      {F::kUnprotectFails, "SECRET_UNPROTECT_FAILED: bad tag"},
      {F::kChangesSecret, "data protection round trip changed the secret"},
  };
  for (const auto& [fault, detail] : cases) {
    SCOPED_TRACE(detail);
    FakeProtector protector(fault);
    const auto outcome = check_vault(protector, "e");
    EXPECT_EQ(outcome.ok, detail.empty());
    // The upper figure is the fake's own blob size, 32 bytes plus the four of "tag1", and not the
    // 61 of the key file protector.
    EXPECT_EQ(outcome.detail, detail.empty() ? "data protection seal and unseal, 32 to 36 bytes, tampering rejected" : detail);
  }
}

// An exception from the random source has to leave check_vault instead of turning into a failed
// outcome. The protector has no fault, so it cannot be the cause.
TEST(VaultCheck, RandomSourceFailureEndsTheCheckAbnormally) {
  FakeProtector protector(FakeProtector::Fault::kNone);
  EXPECT_THROW(check_vault(protector, "e", [](std::size_t) -> std::string { throw std::runtime_error("no random"); }),
               std::runtime_error);
}

TEST(IdentityCheck, PassesWithTheIdentitySigning) {
  const auto outcome = check_identity();
  EXPECT_TRUE(outcome.ok) << outcome.detail;
  // The signature length is a range because DER drops leading zero bytes of the two integers and
  // adds one when the top bit is set; 72 is the largest for P-256. An SPKI with an uncompressed
  // P-256 point has a fixed length of 91.
  EXPECT_TRUE(std::regex_match(outcome.detail, std::regex("P-256 sign and verify, DER (6[0-9]|7[0-2]) bytes, SPKI 91 bytes")))
      << outcome.detail;
}

TEST(IdentityCheck, FailureDetails) {
  struct Case {
    std::string detail;
    std::function<void(SigningSteps&)> bend;
  };
  // A verifier that always says no fails on the genuine payload. One that always says yes gets
  // past that and is caught on the different payload. The 90-byte key is valid base64, so it
  // passes decoding and fails on its length alone.
  const std::vector<Case> cases = {
      {"DER signature does not parse", [](SigningSteps& s) { s.parse_der = [](std::string_view) { return std::nullopt; }; }},
      {"signature does not verify",
       [](SigningSteps& s) { s.verify = [](const P256Scalar&, std::string_view, std::string_view) { return false; }; }},
      {"signature verified a different payload",
       [](SigningSteps& s) { s.verify = [](const P256Scalar&, std::string_view, std::string_view) { return true; }; }},
      {"CREDENTIAL_MISSING",
       [](SigningSteps& s) { s.encode_public_key = [](const P256Scalar&) -> Result<std::string> { return Error{"CREDENTIAL_MISSING"}; }; }},
      {"public key encoding",
       [](SigningSteps& s) { s.encode_public_key = [](const P256Scalar&) -> Result<std::string> { return std::string("not base64!"); }; }},
      {"unexpected SPKI length 90",
       [](SigningSteps& s) { s.encode_public_key = [](const P256Scalar&) -> Result<std::string> { return base64_encode(std::string(90, 'k')); }; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    // Starts from the working steps for each case, so the bent function is the only difference.
    SigningSteps steps = SigningSteps::system();
    c.bend(steps);
    const auto outcome = check_identity(steps);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.detail, c.detail);
  }
}

TEST(FirmwareKeyCheck, Details) {
  const testing::TestSigningKey real;
  // Paired with a genuine key below, so encoding, length and parsing all pass and only the forged
  // signature can fail the check.
  const auto accept_all = [](std::string_view, std::string_view, std::string_view) { return true; };
  struct Case {
    std::string key;
    Ed25519Verifier verify;
    bool ok;
    std::string detail;
  };
  const std::vector<Case> cases = {
      {real.public_key_base64(), nullptr, true, "production firmware key loaded, forged signature rejected"},
      {"not base64", nullptr, false, "firmware key encoding"},
      {base64_encode(std::string(31, 'k')), nullptr, false, "firmware key length"},
      {"//////////////////////////////////////////8=", nullptr, false, "firmware key does not parse"},
      {real.public_key_base64(), accept_all, false, "a forged firmware signature verified"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.detail);
    // A null verifier is not passed on; the one-argument call uses the check's default verifier
    // instead.
    const auto outcome = c.verify ? check_firmware_key(c.key, c.verify) : check_firmware_key(c.key);
    EXPECT_EQ(outcome.ok, c.ok);
    EXPECT_EQ(outcome.detail, c.detail);
    EXPECT_FALSE(outcome.data);
  }
}

}  // namespace
}  // namespace qorvex
