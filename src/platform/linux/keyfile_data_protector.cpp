/*
 * Encrypts and decrypts small secrets with AES-256-GCM under one random key kept in a private
 * file. Both directions get the key through key(), which on first use checks the folder, clears
 * abandoned temporaries, loads the file and caches the result under the mutex. Only protect may
 * create a missing key; unprotect reports its absence as an error. A blob carries its own version,
 * nonce and tag, so opening it takes just the same key file and the same entropy.
 */
#include "platform/linux/keyfile_data_protector.h"

#include "platform/files.h"
#include "base/error_codes.h"
#include "base/libcrypto.h"
#include "base/openssl_handles.h"
#include "base/system_random.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace qorvex {
namespace {

constexpr unsigned char kBlobVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// 1 + 12 + 16 = 29 bytes, so a 5-byte secret becomes a 34-byte blob.
constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

using openssl::CipherCtx;

Error file_failure(const std::string& what, const std::filesystem::path& path, const std::string& detail) {
  return Error{what + " " + path.string() + ": " + detail};
}

Status fill_from_system_random(unsigned char* out, std::size_t size) {
  if (const int error = fill_system_random(out, size); error != 0)
    return Error{"system random source failed: " + os_error_text(error)};
  return ok_status();
}

std::string_view chars_of(const unsigned char* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The version byte is authenticated with the entropy, so a blob cannot be relabelled.
std::string additional_data(std::string_view entropy) {
  std::string aad(1, static_cast<char>(kBlobVersion));
  aad += entropy;
  return aad;
}

const unsigned char* bytes_of(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

}  // namespace

KeyfileDataProtector::KeyfileDataProtector(std::filesystem::path key_folder, FileSystem& files)
    : folder_(std::move(key_folder)), files_(files) {}

KeyfileDataProtector::~KeyfileDataProtector() = default;

// The folder holds the key, so it must be ours and closed to everybody else.
Status KeyfileDataProtector::ensure_private_folder() {
  if (Status made = files_.create_folder(folder_, kPrivateFolderMode); !made.ok()) {
    return file_failure("cannot create key folder", folder_, made.error());
  }
  auto info = files_.describe(folder_);
  if (!info.ok()) return file_failure("cannot inspect key folder", folder_, info.error());
  // create_folder accepts a folder that already exists and narrows it only when it is ours, so
  // ownership has to be checked separately.
  if (!info->owned_by_us) return Error{"key folder " + folder_.string() + " belongs to another user"};
  // Compares for equality, so a folder with too few permissions, such as 0500, is set to 0700 as
  // well; create_folder only takes away excess ones.
  if ((info->mode & 0777) != kPrivateFolderMode) {
    if (Status narrowed = files_.set_mode(folder_, kPrivateFolderMode); !narrowed.ok()) {
      return file_failure("cannot restrict key folder", folder_, narrowed.error());
    }
  }
  return ok_status();
}

// Reads an existing key file. `missing` is set when there is no file at all.
Result<KeyfileDataProtector::Key> KeyfileDataProtector::load_key_file(const std::filesystem::path& path,
                                                                      bool* missing) {
  *missing = false;
  // Without following links, the checks below judge what stands at the key's name itself, not a
  // file elsewhere that a link points to.
  auto info = files_.describe(path, /*follow_links=*/false);
  if (!info.ok()) {
    // Another instance may place the key at any moment: what counts is one look at whether
    // it is there, and a file there by then is read rather than reported as unreadable.
    *missing = !files_.exists(path);
    if (!*missing) info = files_.describe(path, /*follow_links=*/false);
    if (!info.ok()) return file_failure("cannot open key file", path, info.error());
  }
  if (info->kind != FolderEntry::Kind::kFile) return Error{"key file " + path.string() + " is not a regular file"};
  if (!info->owned_by_us) return Error{"key file " + path.string() + " belongs to another user"};
  if (info->size != kKeySize) return Error{"key file " + path.string() + " is damaged (wrong size)"};
  if ((info->mode & 0777) != kPrivateFileMode) {
    if (Status narrowed = files_.set_mode(path, kPrivateFileMode); !narrowed.ok()) {
      return file_failure("cannot restrict key file", path, narrowed.error());
    }
  }
  FileRead read = files_.read_file(path, kKeySize);
  Key key;
  // The file may have changed since describe: growth makes the bounded read fail, and shrinking is
  // caught by the size comparison. Copying only a whole key keeps the copy within the array.
  const bool whole = read.ok() && read.bytes.size() == kKeySize;
  if (whole) std::copy(read.bytes.begin(), read.bytes.end(), key.data());
  // Wipes the buffer before either return, so that no second copy of the key stays in freed
  // memory. explicit_bzero is used because the compiler may drop a plain memset on a buffer that
  // is not read again.
  explicit_bzero(read.bytes.data(), read.bytes.size());
  if (!whole) return Error{"cannot read key file " + path.string()};
  return key;
}

// A new key is made complete on disk before its name appears, and an existing key file
// is never replaced: when another process made one first, the caller reads whichever won.
Status KeyfileDataProtector::create_key_file(const std::filesystem::path& path) {
  Key key;
  if (auto st = fill_from_system_random(key.data(), key.size()); !st) return st;
  // An existing target counts as success here, so success does not mean that this key was the one
  // stored. The caller must load the file instead of using the local key.
  if (Status created = files_.create_exclusively(path, chars_of(key.data(), key.size())); !created.ok()) {
    return file_failure("cannot create key file", path, created.error());
  }
  return ok_status();
}

// Returns a copy of the key, loading it at the first successful call. The mutex is held
// throughout, so threads of this process cannot load or create it side by side. Failures are not
// cached: the next call tries again from the folder check on.
Result<KeyfileDataProtector::Key> KeyfileDataProtector::key(bool create) {
  std::lock_guard lock(mutex_);
  if (key_) return key_->clone();
  if (auto st = ensure_private_folder(); !st) return st.error_value();
  // The count is ignored, since loading the key does not depend on this cleanup.
  remove_abandoned_temporaries(files_, folder_);
  const std::filesystem::path path = folder_ / kKeyFileName;
  bool missing = false;
  auto loaded = load_key_file(path, &missing);
  // Only a file that is absent leads to a new key. A damaged or foreign one stays an error,
  // because a replacement key could not open the blobs made with the old one.
  if (!loaded && missing) {
    if (!create) return Error{"no protection key exists yet (" + path.string() + ")"};
    if (auto st = create_key_file(path); !st) return st.error_value();
    loaded = load_key_file(path, &missing);
  }
  if (!loaded) return loaded.error_value();
  key_.emplace(std::move(*loaded));
  return key_->clone();
}

// Builds the blob in place as version, nonce, ciphertext and tag, in that order; unprotect relies
// on the same offsets.
Result<std::string> KeyfileDataProtector::protect(std::string_view plain, std::string_view entropy) {
  auto fail = [](const std::string& detail) { return make_error(error_code::kSecretProtectFailed, detail); };
  // OpenSSL takes lengths as int. The first limit keeps the whole blob within INT_MAX, which
  // unprotect also demands; the second leaves room for the version byte in front of the entropy.
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - kOverhead || entropy.size() > INT_MAX - 1) {
    return fail("data too large to protect");
  }
  if (auto crypto = load_libcrypto(); !crypto) return fail(crypto.error());
  auto key = this->key(true);
  if (!key) return fail(key.error());

  std::string blob(plain.size() + kOverhead, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  out[0] = kBlobVersion;
  unsigned char* nonce = out + 1;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plain.size();
  // Every blob needs a fresh nonce: repeating one under the same key breaks both the secrecy and
  // the authentication of GCM. It need not be secret, so it travels in the blob.
  if (fill_system_random(nonce, kNonceSize) != 0) return fail("random source failed");

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const std::string aad = additional_data(entropy);
  int len = 0;
  int final_len = 0;
  // The order matters: the additional data goes in first, with a null output, then the plaintext,
  // and the tag can be fetched only after the final call. GCM does not pad, so the ciphertext is
  // as long as the plaintext and fills the gap before the tag exactly.
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes_of(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &final_len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  if (!ok) return fail("encryption failed");
  return blob;
}

Result<std::string> KeyfileDataProtector::unprotect(std::string_view blob, std::string_view entropy) {
  auto fail = [](const std::string& detail) { return make_error(error_code::kSecretUnprotectFailed, detail); };
  // The size test comes first, so that blob[0] exists and the subtraction below cannot wrap. A
  // blob of exactly 29 bytes is valid and yields an empty secret.
  if (blob.size() < kOverhead || static_cast<unsigned char>(blob[0]) != kBlobVersion) {
    return fail("the data is not a protected blob");
  }
  if (blob.size() > INT_MAX || entropy.size() > INT_MAX - 1) return fail("the data is too large");
  if (auto crypto = load_libcrypto(); !crypto) return fail(crypto.error());
  // Never creates a key here: a new one could not open a blob that already exists.
  auto key = this->key(false);
  if (!key) return fail(key.error());

  const auto* in = bytes_of(blob);
  const unsigned char* nonce = in + 1;
  const unsigned char* cipher = nonce + kNonceSize;
  const std::size_t cipher_size = blob.size() - kOverhead;
  const unsigned char* tag = cipher + cipher_size;

  std::string plain(cipher_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const std::string aad = additional_data(entropy);
  int len = 0;
  int final_len = 0;
  // Mirrors the steps of protect; the expected tag must be set before the final call. The
  // const_cast is there because the control function takes a non-const pointer for reading and
  // writing alike.
  const bool set_up =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &len, cipher, static_cast<int>(cipher_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) == 1;
  // Only this call compares the tag. Until it succeeds, `plain` holds unauthenticated bytes, which
  // is why they are wiped and not returned on failure.
  const bool verified = set_up && EVP_DecryptFinal_ex(ctx.get(), out + len, &final_len) == 1;
  if (!verified) {
    explicit_bzero(out, plain.size());
    return fail("the data was changed, or was protected by another user or with another entropy");
  }
  return plain;
}

}  // namespace qorvex
