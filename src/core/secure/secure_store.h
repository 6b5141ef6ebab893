// The protected vault: small byte strings that must not lie on disk in the clear (the
// installation identity, the pairing credential, the support identity and outbox). Each
// item is one file "<name>.bin" in the "vault" folder holding only the protected blob of
// the item's bytes. This module is the only code that touches that folder.
#pragma once

#include "core/secure/vault_settings.h"
#include "core/folders/data_folders.h"
#include "base/result.h"
#include "platform/data_protector.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// The item that only native code may reach: the installation's identity private key.
inline constexpr std::string_view kNativeOnlyItem = "installation-private-key";
inline constexpr std::size_t kMaxVaultItemName = 64;

// The vault of the process, alive for the whole run. It keeps no items and no open
// files; the vault folder is resolved once and then kept (by `DataFolders`, under its
// lock, so concurrent first uses create the folder once). Safe to use from any thread:
// protecting, reading and writing take no lock of the vault's, and there is no per-item
// lock (two writes of one item race at the rename and the later one wins whole).
class SecureStore {
 public:
  SecureStore(DataFolders& folders, DataProtector& protector, std::string entropy = std::string(kVaultEntropy));
  SecureStore(const SecureStore&) = delete;
  SecureStore& operator=(const SecureStore&) = delete;

  DataFolders& folders() { return folders_; }
  FileSystem& files() { return folders_.files(); }
  DataProtector& protector() { return protector_; }
  const std::string& entropy() const { return entropy_; }

 private:
  DataFolders& folders_;
  DataProtector& protector_;
  const std::string entropy_;
};

// 1 to 64 bytes of "a"-"z", "0"-"9" and "-"; else "SECRET_INVALID_ACCOUNT". Stricter
// than the general file-name rule: an item name is always a safe file name.
Status check_vault_item_name(std::string_view name);

// The item's file path: name check first (before any folder work), then the vault folder
// (created on first use). Errors: "SECRET_INVALID_ACCOUNT", "PATH_UNAVAILABLE: ...",
// "SECRET_UNAVAILABLE: ...".
Result<std::filesystem::path> vault_file_path(SecureStore& store, std::string_view name);

// The entropy an item's blob is protected with: the vault's entropy bound to the item's
// name, so an item file copied over another item's file is refused, not read as that
// item. Items written before the binding carry the bare entropy; `secure_read` still
// opens them and writes them again bound.
std::string item_entropy(std::string_view entropy, std::string_view name);

// Protection as the vault does it (per user, the vault's entropy, no prompt); also used
// directly by the self-test. Errors "SECRET_PROTECT_FAILED: ..." and
// "SECRET_UNPROTECT_FAILED: ...".
Result<std::string> dpapi_protect(DataProtector& protector, std::string_view plain,
                                  std::string_view entropy = kVaultEntropy);
Result<std::string> dpapi_unprotect(DataProtector& protector, std::string_view blob,
                                    std::string_view entropy = kVaultEntropy);

// Protects `plain` and writes it as the item's file atomically; until the rename the old
// file, if any, stays whole. Errors: those of `vault_file_path` and `dpapi_protect`, and
// "SECRET_WRITE_FAILED: ...".
Status secure_write(SecureStore& store, std::string_view name, std::string_view plain);

// The item's bytes, or nullopt when it has no file (not an error). Errors: those of
// `vault_file_path`; "SECRET_UNAVAILABLE: ..." when the file exists but cannot be read;
// "SECRET_UNPROTECT_FAILED: ..." for an empty, damaged or foreign file, and for another
// item's file copied under this item's name.
Result<std::optional<std::string>> secure_read(SecureStore& store, std::string_view name);

// Whether the item's file exists (links followed). Never fails: an invalid name, an
// unavailable folder or an unreadable path all read as false. The file is not opened.
bool secure_exists(SecureStore& store, std::string_view name);

// "SECRET_NATIVE_ONLY" for the native-only item (compared byte for byte); the front
// end's commands apply it before anything else. The item operations above do not, so
// native code reaches that item through them.
Status reject_native_only(std::string_view name);

}  // namespace qorvex
