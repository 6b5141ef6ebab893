#include "core/store/kv_store.h"

#include "platform/files.h"
#include "base/error_codes.h"
#include "base/utf8.h"

#include <optional>
#include <string_view>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDocumentEnding = ".json";

fs::path document_path(const fs::path& folder, const std::string& key) {
  return join_file_name(folder, key + std::string(kDocumentEnding));
}

// The key of a document file, or nullopt for a file that is not a document. The ending is
// compared byte for byte, so "x.JSON" is no document; temporary files end in ".tmp".
std::optional<std::string> document_key(const std::string& file_name) {
  if (file_name.size() < kDocumentEnding.size() || !file_name.ends_with(kDocumentEnding)) return std::nullopt;
  std::string key = file_name.substr(0, file_name.size() - kDocumentEnding.size());
  if (!check_name(key, kMaxStoreKeyLength).ok()) return std::nullopt;
  return key;
}

// Reads a document as UTF-8 text. A missing document, or one over the limit, is nullopt.
Result<std::optional<std::string>> read_document(FileSystem& files, const fs::path& path, const std::string& key) {
  FileRead read = files.read_file(path, kMaxStoreDocumentBytes);
  switch (read.outcome) {
    case FileRead::Outcome::kRead:
      break;
    case FileRead::Outcome::kNotFound:
    case FileRead::Outcome::kTooLarge:
      return std::optional<std::string>();
    case FileRead::Outcome::kFailed:
      return make_error(error_code::kStoreReadFailed, key + ": " + read.error);
  }
  if (to_valid_utf8(read.bytes) != read.bytes) {
    return make_error(error_code::kStoreReadFailed, key + ": stream did not contain valid UTF-8");
  }
  return std::optional<std::string>(std::move(read.bytes));
}

}  // namespace

KvStore::KvStore(DataFolders& folders) : folders_(folders) {}

Result<fs::path> KvStore::store_dir() { return folders_.store_dir(); }

CommandResult kv_load_all(KvStore& store) {
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  // Stopping the listing half-way would hand the front end a partial store, which it
  // would take for the whole one and later write over; so the listing fails whole.
  auto entries = store.files().list_folder(*folder);
  if (!entries.ok()) return make_error(error_code::kStoreUnavailable, entries.error());

  Json documents = Json::object();
  for (const FolderEntry& entry : *entries) {
    const auto key = document_key(entry.name);
    if (!key) continue;
    // A folder named like a document is not skipped: its read fails and is reported.
    // Other entries that are no file (a dangling link, a pipe that would block the read)
    // are skipped like entries the listing cannot describe.
    if (entry.kind == FolderEntry::Kind::kOther) continue;
    auto text = read_document(store.files(), join_file_name(*folder, entry.name), *key);
    if (!text.ok()) return text.error_value();
    if (*text) documents[*key] = std::move(**text);
  }
  return documents;
}

CommandResult kv_get(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  // What the load skips counts as absent here too; a folder is reported by the read.
  const fs::path path = document_path(*folder, key);
  if (auto info = store.files().describe(path); info.ok() && info->kind == FolderEntry::Kind::kOther) {
    return Json(nullptr);
  }
  auto text = read_document(store.files(), path, key);
  if (!text.ok()) return text.error_value();
  if (!*text) return Json(nullptr);
  return Json(std::move(**text));
}

CommandResult kv_set(KvStore& store, const std::string& key, const std::string& value) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  if (value.size() > kMaxStoreDocumentBytes) return make_error(error_code::kStoreDocumentTooLarge);
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto written = store.files().write_atomically(document_path(*folder, key), value); !written.ok()) {
    return make_error(error_code::kStoreWriteFailed, written.error());
  }
  return Json(nullptr);
}

CommandResult kv_remove(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto removed = store.files().remove_file(document_path(*folder, key)); !removed.ok()) {
    return make_error(error_code::kStoreWriteFailed, removed.error());
  }
  return Json(nullptr);
}

}  // namespace qorvex
