// P-256 helpers shared by the key and the signature code, on the crypto module's handles.
#pragma once

#include "base/openssl_handles.h"

#include <cstddef>

namespace qorvex::p256 {

using openssl::Bn;
using openssl::BnCtx;
using openssl::Group;
using openssl::Point;

// A new number meant for a secret (secure heap when there is one, constant-time flag set).
Bn secret_bn();
// The P-256 group; null when the library cannot build it.
Group new_group();
// The group order n, or null.
Bn group_order(const EC_GROUP* group);
// Big-endian bytes as a number (secret: constant-time flag set), or null.
Bn secret_from_bytes(const unsigned char* bytes, std::size_t size);

}  // namespace qorvex::p256
