// Checking P-256 signatures: reading a DER signature back and verifying it against a
// public key, as the cloud service does with the installation's signatures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// The signature in its canonical DER form when `der` is exactly one ECDSA-Sig-Value
// (nothing after it, no non-canonical encoding); nullopt otherwise.
std::optional<std::string> parse_signature_der(std::string_view der);

// Whether `signature_der` is a valid ECDSA P-256 / SHA-256 signature of `message` by the
// key whose SubjectPublicKeyInfo is `spki_der`. False for any malformed input.
bool verify_signature_der(std::string_view spki_der, std::string_view message, std::string_view signature_der);

}  // namespace qorvex
