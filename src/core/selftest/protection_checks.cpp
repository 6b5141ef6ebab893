/*
 * Exercises the protection primitives on throwaway or fixed material and turns each misstep into a
 * failure. The vault and identity checks pair a case that must succeed with one that must be
 * refused, so a primitive that accepts everything or rejects everything fails. The firmware check
 * tests the key's form and then one refusal. The random source and the signing steps may throw,
 * which ends a check without an outcome.
 */
#include "core/selftest/protection_checks.h"

#include "core/firmware/signing_key.h"
#include "core/identity/p256_signature.h"
#include "core/identity/p256_verify.h"
#include "core/secure/secure_store.h"
#include "base/base64.h"
#include "base/system_random.h"
#include "platform/data_protector.h"

#include <stdexcept>

namespace qorvex {
namespace {

constexpr std::size_t kSecretSize = 32;
constexpr unsigned char kTamperMask = 0x5A;

constexpr std::string_view kClaimPayload = "qorvex-claim-v1\nself-test";
constexpr std::string_view kWrongPayload = "qorvex-claim-v1\nother";

constexpr std::string_view kForgedMessage = "qorvex-firmware";
// 64 bytes that no key accepts as a signature of the message above.
constexpr char kForgedSignatureBytes[] =
    "\x51\x6f\x72\x76\x65\x78\x20\x73\x65\x6c\x66\x2d\x74\x65\x73\x74\x20\x66\x6f\x72\x67\x65\x64\x20\x73\x69\x67\x6e"
    "\x61\x74\x75\x72\x65\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
    "\x17\x18\x19\x1a\x1b\x1c\x1d\x0e";
// The length is given explicitly because the bytes contain a zero, where a view made from the
// pointer alone would stop. The subtracted 1 is the literal's terminating zero.
constexpr std::string_view kForgedSignature(kForgedSignatureBytes, sizeof kForgedSignatureBytes - 1);
static_assert(kForgedSignature.size() == 64);

}  // namespace

std::string self_test_random_bytes(std::size_t count) {
  std::string bytes(count, '\0');
  if (fill_system_random(bytes.data(), count) != 0)
    throw std::runtime_error("the random source failed");
  return bytes;
}

CheckOutcome check_vault(DataProtector& protector, std::string_view entropy,
                         const std::function<std::string(std::size_t)>& random_bytes) {
  const std::string secret = random_bytes(kSecretSize);
  auto blob = dpapi_protect(protector, secret, entropy);
  if (!blob) return CheckOutcome::failure(blob.error());
  // The blob must be longer than the 32 bytes it holds and must not contain them as one run.
  // Passing this also means the blob is not empty, which back() below needs.
  if (blob->size() <= kSecretSize || blob->find(secret) != std::string::npos)
    return CheckOutcome::failure("data protection returned the plaintext");

  std::string tampered = *blob;
  // XOR with a nonzero mask changes the byte whatever it was: 0x00 becomes 0x5A, and 0x5A becomes
  // 0x00. The change is made on a copy because the intact blob is opened afterwards.
  tampered.back() = static_cast<char>(static_cast<unsigned char>(tampered.back()) ^ kTamperMask);
  // Here a result is the failure. Any error counts as the wanted refusal, and its text is dropped.
  if (dpapi_unprotect(protector, tampered, entropy)) return CheckOutcome::failure("data protection accepted a tampered blob");

  auto opened = dpapi_unprotect(protector, *blob, entropy);
  if (!opened) return CheckOutcome::failure(opened.error());
  if (*opened != secret) return CheckOutcome::failure("data protection round trip changed the secret");
  return CheckOutcome::success("data protection seal and unseal, " + std::to_string(kSecretSize) + " to " +
                               std::to_string(blob->size()) + " bytes, tampering rejected");
}

// Adapts the identity module's functions to the step signatures. Generating and signing return
// plain values, so their lambdas throw on an error, while encoding hands its Result on to the
// check.
SigningSteps SigningSteps::system() {
  SigningSteps steps;
  steps.generate_key = [] {
    auto key = generate_scalar();
    if (!key) throw std::runtime_error(key.error());
    return std::move(key).value();
  };
  steps.sign_der = [](const P256Scalar& key, std::string_view message) {
    auto der = sign_message_der(key, message);
    if (!der) throw std::runtime_error(der.error());
    return std::move(der).value();
  };
  steps.parse_der = parse_signature_der;
  steps.verify = [](const P256Scalar& key, std::string_view message, std::string_view der) {
    auto spki = public_key_spki(key);
    // When no public key can be made, the answer is false, which the check reports as "signature
    // does not verify".
    return spki && verify_signature_der(*spki, message, der);
  };
  steps.encode_public_key = [](const P256Scalar& key) { return public_key_base64(key); };
  return steps;
}

CheckOutcome check_identity(const SigningSteps& steps) {
  // The scalar wipes its bytes when it goes, however the check ends.
  const P256Scalar key = steps.generate_key();
  const std::string der = steps.sign_der(key, kClaimPayload);
  const auto parsed = steps.parse_der(der);
  if (!parsed) return CheckOutcome::failure("DER signature does not parse");
  if (!steps.verify(key, kClaimPayload, *parsed)) return CheckOutcome::failure("signature does not verify");
  // Comes after the right payload has verified with the same key and signature, so a refusal here
  // is due to the payload.
  if (steps.verify(key, kWrongPayload, *parsed)) return CheckOutcome::failure("signature verified a different payload");
  auto encoded = steps.encode_public_key(key);
  if (!encoded) return CheckOutcome::failure(encoded.error());
  auto spki = base64_decode_strict(*encoded);
  if (!spki) return CheckOutcome::failure("public key encoding");
  // Strict decoding accepts well-formed base64 of other lengths too, so the size is compared
  // separately.
  if (spki->size() != kP256SpkiSize) return CheckOutcome::failure("unexpected SPKI length " + std::to_string(spki->size()));
  return CheckOutcome::success("P-256 sign and verify, DER " + std::to_string(der.size()) + " bytes, SPKI " +
                               std::to_string(kP256SpkiSize) + " bytes");
}

// The key must be strict base64, then 32 bytes (44 base64 characters), then a parsable point
// before the verifier sees it. The final refusal is therefore not owed to a malformed key.
CheckOutcome check_firmware_key(std::string_view key_base64, const Ed25519Verifier& verify) {
  auto key = base64_decode_strict(key_base64);
  if (!key) return CheckOutcome::failure("firmware key encoding");
  if (key->size() != 32) return CheckOutcome::failure("firmware key length");
  if (!is_ed25519_point(*key)) return CheckOutcome::failure("firmware key does not parse");
  if (verify(*key, kForgedMessage, kForgedSignature)) return CheckOutcome::failure("a forged firmware signature verified");
  return CheckOutcome::success("production firmware key loaded, forged signature rejected");
}

CheckOutcome check_firmware_key(std::string_view key_base64) {
  return check_firmware_key(key_base64, ed25519_verify);
}

}  // namespace qorvex
