// Data protection on Linux: a per-user master key in a private key file, and AES-256-GCM.
#pragma once

#include "platform/data_protector.h"
#include "platform/file_system.h"
#include "platform/linux/secret_key.h"

#include <filesystem>
#include <mutex>
#include <optional>

namespace qorvex {

// Protects with a 256-bit master key kept in "<key_folder>/master.key" (mode 0600, folder
// mode 0700). The key is made once from the system's random source the first time
// something is protected, and is never replaced afterwards: losing the file makes every
// blob unreadable, so an existing file is never overwritten, even by two processes that
// start at the same moment.
//
// Blob layout: a version byte, a fresh 12-byte nonce, the ciphertext, a 16-byte tag. The
// version byte and the entropy are authenticated, so a changed blob, a blob of another key
// and a blob protected with another entropy are all refused.
class KeyfileDataProtector final : public DataProtector {
 public:
  static constexpr const char* kKeyFileName = "master.key";
  static constexpr std::size_t kKeySize = 32;

  // Where the program keeps its key: a folder in the local (machine-bound) application
  // data folder, so a copied vault does not open on another machine.
  static std::filesystem::path key_folder_in(const std::filesystem::path& local_data_dir) {
    return local_data_dir / "keys";
  }

  // Nothing is touched until the first call; `key_folder` is created then, parents
  // included (each 0700). `files` must outlive the protector.
  KeyfileDataProtector(std::filesystem::path key_folder, FileSystem& files);
  ~KeyfileDataProtector() override;

  KeyfileDataProtector(const KeyfileDataProtector&) = delete;
  KeyfileDataProtector& operator=(const KeyfileDataProtector&) = delete;

  Result<std::string> protect(std::string_view plain, std::string_view entropy) override;
  Result<std::string> unprotect(std::string_view blob, std::string_view entropy) override;

 private:
  using Key = SecretKey<kKeySize>;

  // A copy of the cached key, loaded from the file or (when `create` and the file is
  // missing) created first. The error is a bare detail; callers add their code.
  Result<Key> key(bool create);
  Status ensure_private_folder();
  Result<Key> load_key_file(const std::filesystem::path& path, bool* missing);
  Status create_key_file(const std::filesystem::path& path);

  const std::filesystem::path folder_;
  FileSystem& files_;
  std::mutex mutex_;
  std::optional<Key> key_;
};

}  // namespace qorvex
