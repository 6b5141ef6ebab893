// The crypto library (OpenSSL 3's libcrypto) is opened on first use instead of with the
// program: only the identity key, the firmware signatures and the data protection key file
// need it, and a start that opens none of them no longer loads it, nor its pages, before
// the window.
//
// Including this header puts, in namespace qorvex, one forwarder of the same name before
// each library function the program calls, so that code of the namespace calls the
// forwarder (the library's own symbol is not linked into the program, and a call that
// reaches it fails to link). A forwarder opens the library when it is first called;
// without the library it returns a null or zero result, which every caller already treats
// as the library's failure, so nothing crashes. A feature asks load_libcrypto() first to
// fail with the loader's reason instead.
#pragma once

#include "base/result.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include <cstddef>
#include <type_traits>

// Every library function the program calls. Macros of the library's headers (BN_one,
// OPENSSL_free) call one of these.
#define QORVEX_LIBCRYPTO_ENTRIES(X)                                                                            \
  X(BN_CTX_free) X(BN_CTX_new) X(BN_CTX_secure_new) X(BN_bin2bn) X(BN_bn2binpad) X(BN_clear_free) X(BN_cmp)    \
  X(BN_copy) X(BN_dup) X(BN_free) X(BN_is_one) X(BN_is_zero) X(BN_mod_add) X(BN_mod_exp)                     \
  X(BN_mod_exp_mont_consttime) X(BN_mod_inverse) X(BN_mod_mul) X(BN_mod_sqr) X(BN_mod_sub) X(BN_new)          \
  X(BN_nnmod) X(BN_rshift1) X(BN_secure_new) X(BN_set_bit) X(BN_set_flags) X(BN_set_word) X(BN_sub)           \
  X(BN_sub_word) X(CRYPTO_free) X(ECDSA_SIG_free) X(ECDSA_SIG_new) X(ECDSA_SIG_set0) X(EC_GROUP_free)          \
  X(EC_GROUP_get0_order) X(EC_GROUP_new_by_curve_name) X(EC_POINT_clear_free)                                 \
  X(EC_POINT_get_affine_coordinates) X(EC_POINT_mul) X(EC_POINT_new) X(EC_POINT_point2oct)                    \
  X(EVP_CIPHER_CTX_ctrl) X(EVP_CIPHER_CTX_free) X(EVP_CIPHER_CTX_new) X(EVP_DecryptFinal_ex)                  \
  X(EVP_DecryptInit_ex) X(EVP_DecryptUpdate) X(EVP_DigestVerify) X(EVP_DigestVerifyInit) X(EVP_EncryptFinal_ex) \
  X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate) X(EVP_MD_CTX_free) X(EVP_MD_CTX_new) X(EVP_PKEY_free)            \
  X(EVP_PKEY_get_base_id) X(EVP_PKEY_new_raw_public_key) X(EVP_aes_256_gcm) X(EVP_sha256) X(HMAC)             \
  X(RAND_priv_bytes) X(d2i_ECDSA_SIG) X(d2i_PUBKEY) X(i2d_ECDSA_SIG)

namespace qorvex {

// Opens the library once (RTLD_LOCAL) and finds every entry above; every later call gives
// the first call's answer. Fails with the loader's reason, or with the first entry an older
// library lacks. Safe from any thread.
Status load_libcrypto();

namespace libcrypto {

enum class Entry : std::size_t {
#define QORVEX_LIBCRYPTO_ENTRY_ID(name) name,
  QORVEX_LIBCRYPTO_ENTRIES(QORVEX_LIBCRYPTO_ENTRY_ID)
#undef QORVEX_LIBCRYPTO_ENTRY_ID
};

// The library's function for `entry`, opening the library first; null without it.
void* address(Entry entry);

template <class Function, Entry Id>
struct Forwarder;

template <class R, class... Args, Entry Id>
struct Forwarder<R(Args...), Id> {
  R operator()(Args... args) const {
    auto* const real = reinterpret_cast<R (*)(Args...)>(address(Id));
    if (real != nullptr) return real(args...);
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

}  // namespace libcrypto

#define QORVEX_LIBCRYPTO_FORWARDER(name) \
  inline constexpr libcrypto::Forwarder<decltype(::name), libcrypto::Entry::name> name{};
QORVEX_LIBCRYPTO_ENTRIES(QORVEX_LIBCRYPTO_FORWARDER)
#undef QORVEX_LIBCRYPTO_FORWARDER

}  // namespace qorvex
