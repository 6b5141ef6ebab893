// The checks of the machine's protection primitives: the vault's data protection, P-256
// signing as the installation identity does it, and the built-in firmware signing key.
// None of them reads or writes the program's own vault items or keys.
#pragma once

#include "core/identity/p256_key.h"
#include "core/selftest/check_outcome.h"
#include "base/result.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

class DataProtector;

// `count` bytes from the system's random source; throws when the source fails, which the
// runner records as "panicked".
std::string self_test_random_bytes(std::size_t count);

// Protects 32 fresh random bytes as the vault does, then proves that the blob hides them,
// that a changed blob is refused and that the blob opens to the same bytes.
CheckOutcome check_vault(DataProtector& protector, std::string_view entropy,
                         const std::function<std::string(std::size_t)>& random_bytes = self_test_random_bytes);

// The steps of the identity check; each defaults to the identity module's own code, and a
// test replaces one to make that step fail. A step that throws ends the check abnormally.
struct SigningSteps {
  std::function<P256Scalar()> generate_key;
  std::function<std::string(const P256Scalar&, std::string_view message)> sign_der;
  std::function<std::optional<std::string>(std::string_view der)> parse_der;
  std::function<bool(const P256Scalar&, std::string_view message, std::string_view der)> verify;
  std::function<Result<std::string>(const P256Scalar&)> encode_public_key;

  static SigningSteps system();
};

// Signs a fixed claim payload with a fresh key that is never stored, verifies it, refuses
// it over another payload and encodes the public key.
CheckOutcome check_identity(const SigningSteps& steps = SigningSteps::system());

using Ed25519Verifier = std::function<bool(std::string_view key, std::string_view message, std::string_view signature)>;

// Decodes the firmware signing key (standard base64 of a 32-byte Ed25519 point) and
// proves that a forged signature is refused.
CheckOutcome check_firmware_key(std::string_view key_base64, const Ed25519Verifier& verify);
CheckOutcome check_firmware_key(std::string_view key_base64);

}  // namespace qorvex
