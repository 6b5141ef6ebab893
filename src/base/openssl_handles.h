// Owning handles for the OpenSSL objects the program makes. Numbers and points are cleared
// when freed, since some of them hold secrets.
#pragma once

#include "base/libcrypto.h"

#include <memory>

namespace qorvex::openssl {

template <typename T, const auto& Free>
struct Freer {
  void operator()(T* object) const { Free(object); }
};

// An object of type T that Free (a forwarder of base/libcrypto.h) releases.
template <typename T, const auto& Free>
using Handle = std::unique_ptr<T, Freer<T, Free>>;

using Bn = Handle<BIGNUM, BN_clear_free>;
using BnCtx = Handle<BN_CTX, BN_CTX_free>;
using Group = Handle<EC_GROUP, EC_GROUP_free>;
using Point = Handle<EC_POINT, EC_POINT_clear_free>;
using Pkey = Handle<EVP_PKEY, EVP_PKEY_free>;
using MdCtx = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using EcdsaSig = Handle<ECDSA_SIG, ECDSA_SIG_free>;
using CipherCtx = Handle<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>;

}  // namespace qorvex::openssl
