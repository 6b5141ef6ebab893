// Owning handles for the OpenSSL objects the core makes. Numbers and points are cleared
// when freed, since some of them hold secrets.
#pragma once

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include <memory>

namespace qorvex::openssl {

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* object) const { Free(object); }
};

// An object of type T that Free releases.
template <typename T, void (*Free)(T*)>
using Handle = std::unique_ptr<T, Freer<T, Free>>;

using Bn = Handle<BIGNUM, BN_clear_free>;
using BnCtx = Handle<BN_CTX, BN_CTX_free>;
using Group = Handle<EC_GROUP, EC_GROUP_free>;
using Point = Handle<EC_POINT, EC_POINT_clear_free>;
using Pkey = Handle<EVP_PKEY, EVP_PKEY_free>;
using MdCtx = Handle<EVP_MD_CTX, EVP_MD_CTX_free>;
using EcdsaSig = Handle<ECDSA_SIG, ECDSA_SIG_free>;

}  // namespace qorvex::openssl
