#include "platform/linux/keyfile_data_protector.h"

#include "platform/files.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorvex {
namespace {

constexpr unsigned char kBlobVersion = 1;
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kOverhead = 1 + kNonceSize + kTagSize;

std::atomic<unsigned long> g_temp_counter{0};

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release_and_close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

Error os_failure(const std::string& what, const std::filesystem::path& path, int errnum) {
  return Error{what + " " + path.string() + ": " + os_error_text(errnum)};
}

// The folder holds the key, so it must be ours and closed to everybody else.
Status ensure_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), ec);
  if (ec) return Error{"cannot create folder " + folder.parent_path().string() + ": " + os_error_text(ec)};
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return os_failure("cannot create key folder", folder, errno);
  }
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return os_failure("cannot inspect key folder", folder, errno);
  if (!S_ISDIR(st.st_mode)) return Error{"key folder " + folder.string() + " is not a folder"};
  if (st.st_uid != ::geteuid()) return Error{"key folder " + folder.string() + " belongs to another user"};
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return os_failure("cannot restrict key folder", folder, errno);
  }
  return ok_status();
}

bool read_exact(int fd, unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, out + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool write_all(int fd, const unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads an existing key file. `missing` is set when there is no file at all.
template <class Key>
Result<Key> load_key_file(const std::filesystem::path& path, bool* missing) {
  *missing = false;
  Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) *missing = true;
    return os_failure("cannot open key file", path, errno);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return os_failure("cannot inspect key file", path, errno);
  if (!S_ISREG(st.st_mode)) return Error{"key file " + path.string() + " is not a regular file"};
  if (st.st_uid != ::geteuid()) return Error{"key file " + path.string() + " belongs to another user"};
  if (static_cast<std::size_t>(st.st_size) != std::tuple_size_v<Key>) {
    return Error{"key file " + path.string() + " is damaged (wrong size)"};
  }
  if ((st.st_mode & 0777) != 0600 && ::fchmod(fd.get(), 0600) != 0) {
    return os_failure("cannot restrict key file", path, errno);
  }
  Key key{};
  if (!read_exact(fd.get(), key.data(), key.size())) {
    return Error{"cannot read key file " + path.string()};
  }
  return key;
}

Status fill_from_system_random(unsigned char* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::getrandom(out + done, size - done, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Error{"system random source failed: " + os_error_text(errno)};
    done += static_cast<std::size_t>(n);
  }
  return ok_status();
}

// Writes a new key to a private temporary file and links it into place. link() fails when
// the key file already exists, so a key that another process made first is never
// replaced; the caller then reads whichever key won.
Status create_key_file(const std::filesystem::path& path) {
  std::array<unsigned char, KeyfileDataProtector::kKeySize> key{};
  if (auto st = fill_from_system_random(key.data(), key.size()); !st) return st;

  const std::filesystem::path temp = path.string() + "." + std::to_string(::getpid()) + "." +
                                     std::to_string(g_temp_counter.fetch_add(1)) + ".tmp";
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return os_failure("cannot create key file", temp, errno);
  const bool written = write_all(fd.get(), key.data(), key.size());
  OPENSSL_cleanse(key.data(), key.size());
  int err = written ? 0 : (errno ? errno : EIO);
  if (!err && ::fsync(fd.get()) != 0) err = errno;
  if (fd.release_and_close() != 0 && !err) err = errno;
  if (!err && ::link(temp.c_str(), path.c_str()) != 0 && errno != EEXIST) err = errno;
  ::unlink(temp.c_str());
  if (err) return os_failure("cannot create key file", path, err);

  // Make the new directory entry durable before anything is protected with the key.
  Fd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
  return ok_status();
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

KeyfileDataProtector::KeyfileDataProtector(std::filesystem::path key_folder)
    : folder_(std::move(key_folder)) {}

KeyfileDataProtector::~KeyfileDataProtector() {
  if (key_) OPENSSL_cleanse(key_->data(), key_->size());
}

Result<KeyfileDataProtector::Key> KeyfileDataProtector::key(bool create) {
  std::lock_guard lock(mutex_);
  if (key_) return *key_;
  if (auto st = ensure_private_folder(folder_); !st) return st.error_value();
  const std::filesystem::path path = folder_ / kKeyFileName;
  bool missing = false;
  auto loaded = load_key_file<Key>(path, &missing);
  if (!loaded && missing) {
    if (!create) return Error{"no protection key exists yet (" + path.string() + ")"};
    if (auto st = create_key_file(path); !st) return st.error_value();
    loaded = load_key_file<Key>(path, &missing);
  }
  if (!loaded) return loaded.error_value();
  key_ = *loaded;
  return *key_;
}

Result<std::string> KeyfileDataProtector::protect(std::string_view plain, std::string_view entropy) {
  auto fail = [](const std::string& detail) { return make_error("SECRET_PROTECT_FAILED", detail); };
  if (plain.size() > static_cast<std::size_t>(INT_MAX) - kOverhead || entropy.size() > INT_MAX - 1) {
    return fail("data too large to protect");
  }
  auto key = this->key(true);
  if (!key) return fail(key.error());

  std::string blob(plain.size() + kOverhead, '\0');
  auto* out = reinterpret_cast<unsigned char*>(blob.data());
  out[0] = kBlobVersion;
  unsigned char* nonce = out + 1;
  unsigned char* cipher = nonce + kNonceSize;
  unsigned char* tag = cipher + plain.size();
  if (RAND_bytes(nonce, kNonceSize) != 1) return fail("random source failed");

  CipherCtx ctx(EVP_CIPHER_CTX_new());
  const std::string aad = additional_data(entropy);
  int len = 0;
  int final_len = 0;
  const bool ok =
      ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes_of(plain), static_cast<int>(plain.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), cipher + len, &final_len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1;
  OPENSSL_cleanse(key->data(), key->size());
  if (!ok) return fail("encryption failed");
  return blob;
}

Result<std::string> KeyfileDataProtector::unprotect(std::string_view blob, std::string_view entropy) {
  auto fail = [](const std::string& detail) { return make_error("SECRET_UNPROTECT_FAILED", detail); };
  if (blob.size() < kOverhead || static_cast<unsigned char>(blob[0]) != kBlobVersion) {
    return fail("the data is not a protected blob");
  }
  if (blob.size() > INT_MAX || entropy.size() > INT_MAX - 1) return fail("the data is too large");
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
  const bool set_up =
      ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, bytes_of(aad), static_cast<int>(aad.size())) == 1 &&
      EVP_DecryptUpdate(ctx.get(), out, &len, cipher, static_cast<int>(cipher_size)) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<unsigned char*>(tag)) == 1;
  const bool verified = set_up && EVP_DecryptFinal_ex(ctx.get(), out + len, &final_len) == 1;
  OPENSSL_cleanse(key->data(), key->size());
  if (!verified) {
    OPENSSL_cleanse(out, plain.size());
    return fail("the data was changed, or was protected by another user or with another entropy");
  }
  return plain;
}

}  // namespace qorvex
