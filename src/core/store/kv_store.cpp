#include "core/store/kv_store.h"

#include "platform/files.h"
#include "base/utf8.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>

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

// Reads a document as UTF-8 text. `missing`, when given, is set for a file that does
// not exist instead of failing.
Result<std::string> read_document(const fs::path& path, const std::string& key, bool* missing = nullptr) {
  int errnum = 0;
  auto text = read_whole_file(path, &errnum);
  if (!text.ok()) {
    if (missing && errnum == ENOENT) {
      *missing = true;
      return std::string();
    }
    return make_error("STORE_READ_FAILED", key + ": " + text.error());
  }
  if (to_valid_utf8(*text) != *text) {
    return make_error("STORE_READ_FAILED", key + ": stream did not contain valid UTF-8");
  }
  return std::move(text).value();
}

}  // namespace

KvStore::KvStore(DataFolders& folders) : folders_(folders) {}

Result<fs::path> KvStore::store_dir() { return folders_.store_dir(); }

CommandResult kv_load_all(KvStore& store) {
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  std::error_code ec;
  fs::directory_iterator entries(*folder, ec);
  if (ec) return make_error("STORE_UNAVAILABLE", os_error_text(ec));

  Json documents = Json::object();
  for (; entries != fs::directory_iterator(); entries.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *entries;
    const auto key = document_key(entry.path().filename().string());
    if (!key) continue;
    std::error_code size_error;
    const std::uintmax_t size = entry.file_size(size_error);
    // A folder named like a document is not skipped: its read fails and is reported.
    // Other entries without a size (a dangling link, a pipe that would block the read)
    // are skipped like entries the listing cannot describe.
    if (size_error && size_error != std::errc::is_a_directory) continue;
    if (!size_error && size > kMaxStoreDocumentBytes) continue;
    auto text = read_document(entry.path(), *key);
    if (!text.ok()) return text.error_value();
    documents[*key] = std::move(text).value();
  }
  // Stopping the listing half-way would hand the front end a partial store, which it
  // would take for the whole one and later write over.
  if (ec) return make_error("STORE_UNAVAILABLE", os_error_text(ec));
  return documents;
}

CommandResult kv_get(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  const fs::path path = document_path(*folder, key);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  // What the load skips counts as absent here too; a folder is reported by the read.
  if (ec && ec != std::errc::is_a_directory && ec != std::errc::no_such_file_or_directory) return Json(nullptr);
  if (!ec && size > kMaxStoreDocumentBytes) return Json(nullptr);
  bool missing = false;
  auto text = read_document(path, key, &missing);
  if (!text.ok()) return text.error_value();
  if (missing) return Json(nullptr);
  return Json(std::move(text).value());
}

CommandResult kv_set(KvStore& store, const std::string& key, const std::string& value) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  if (value.size() > kMaxStoreDocumentBytes) return make_error("STORE_DOCUMENT_TOO_LARGE");
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto written = atomic_write(document_path(*folder, key), value); !written.ok()) {
    return make_error("STORE_WRITE_FAILED", written.error());
  }
  return Json(nullptr);
}

CommandResult kv_remove(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto removed = remove_file_with_retry(document_path(*folder, key)); !removed.ok()) {
    return make_error("STORE_WRITE_FAILED", removed.error());
  }
  return Json(nullptr);
}

}  // namespace qorvex
