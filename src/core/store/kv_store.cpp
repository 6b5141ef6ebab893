#include "core/store/kv_store.h"

#include "core/crypto/digest.h"
#include "core/dispatch/args.h"
#include "platform/files.h"
#include "base/error_codes.h"
#include "base/utf8.h"

#include <algorithm>
#include <mutex>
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
Result<std::optional<std::string>> read_document(FileSystem& files, const fs::path& path, const std::string& key,
                                                 std::size_t limit = kMaxStoreDocumentBytes) {
  FileRead read = files.read_file(path, limit);
  switch (read.outcome) {
    case FileRead::Outcome::kRead:
      break;
    case FileRead::Outcome::kNotFound:
    case FileRead::Outcome::kTooLarge:
      return std::optional<std::string>();
    case FileRead::Outcome::kFailed:
      return make_error(error_code::kStoreReadFailed, key + ": " + read.error);
  }
  if (!is_valid_utf8(read.bytes)) {
    return make_error(error_code::kStoreReadFailed, key + ": stream did not contain valid UTF-8");
  }
  return std::optional<std::string>(std::move(read.bytes));
}

// The text of the document at `path`, or nullopt when there is none. What the load skips
// counts as absent here too; a folder is reported by the read.
Result<std::optional<std::string>> stored_text(FileSystem& files, const fs::path& path, const std::string& key,
                                               std::size_t limit = kMaxStoreDocumentBytes) {
  if (auto info = files.describe(path); info.ok() && info->kind == FolderEntry::Kind::kOther) {
    return std::optional<std::string>();
  }
  return read_document(files, path, key, limit);
}

// The text of a document in the pieces that make it one after the other.
using TextPieces = std::span<const std::string_view>;

Status check_document_size(TextPieces text) {
  std::size_t size = 0;
  for (std::string_view piece : text) size += piece.size();
  if (size > kMaxStoreDocumentBytes) return make_error(error_code::kStoreDocumentTooLarge);
  return ok_status();
}

Status write_document(FileSystem& files, const fs::path& path, TextPieces text) {
  if (auto written = files.write_atomically(path, text); !written.ok()) {
    return make_error(error_code::kStoreWriteFailed, written.error());
  }
  return ok_status();
}

bool is_digest_text(std::string_view text) {
  return text.size() == 64 &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

KvStore::KvStore(DataFolders& folders) : folders_(folders) {}

Result<fs::path> KvStore::store_dir() { return folders_.store_dir(); }

void KvStore::watch(std::string key, DocumentWatcher watcher) { watchers_.emplace(std::move(key), std::move(watcher)); }

void KvStore::tell_watchers(const std::string& key, const std::optional<std::string>& text) const {
  auto [first, last] = watchers_.equal_range(key);
  for (auto it = first; it != last; ++it) it->second(text);
}

KvStore::PatchLock::PatchLock(KvStore& store, const std::string& key) : store_(store) {
  {
    std::lock_guard guard(store.document_locks_guard_);
    lock_ = store.document_locks_.try_emplace(key).first;
    ++lock_->second.users;
  }
  // The entry stays while `users` counts this patch, so it is safe to use unguarded.
  lock_->second.mutex.lock();
}

KvStore::PatchLock::~PatchLock() {
  lock_->second.mutex.unlock();
  std::lock_guard guard(store_.document_locks_guard_);
  if (--lock_->second.users == 0) store_.document_locks_.erase(lock_);
}

std::size_t KvStore::patch_locks() {
  std::lock_guard guard(document_locks_guard_);
  return document_locks_.size();
}

bool LoadKeys::wants(const std::string& key) const {
  const auto named = [&key](const std::vector<std::string>& list) {
    return std::find(list.begin(), list.end(), key) != list.end();
  };
  return (!only || named(*only)) && !named(except);
}

CommandResult kv_load_all(KvStore& store, const LoadKeys& keys) {
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  // Stopping the listing half-way would hand the front end a partial store, which it
  // would take for the whole one and later write over; so the listing fails whole.
  auto entries = store.files().list_folder(*folder);
  if (!entries.ok()) return make_error(error_code::kStoreUnavailable, entries.error());

  Json documents = Json::object();
  for (const FolderEntry& entry : *entries) {
    const auto key = document_key(entry.name);
    if (!key || !keys.wants(*key)) continue;
    // A folder named like a document is not skipped: its read fails and is reported.
    // Other entries that are no file (a dangling link, a pipe that would block the read)
    // are skipped like entries the listing cannot describe.
    if (entry.kind == FolderEntry::Kind::kOther) continue;
    auto text = read_document(store.files(), join_file_name(*folder, entry.name), *key);
    if (!text.ok()) return text.error_value();
    if (!*text) continue;
    const auto known = keys.known.find(*key);
    if (known != keys.known.end() && sha256_hex(**text) == known->second) {
      documents[*key] = nullptr;
    } else {
      documents[*key] = std::move(**text);
    }
  }
  return documents;
}

CommandResult kv_get(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  auto text = stored_text(store.files(), document_path(*folder, key), key);
  if (!text.ok()) return text.error_value();
  if (!*text) return Json(nullptr);
  return Json(std::move(**text));
}

std::optional<std::string> kv_peek(FileSystem& files, AppFolders& folders, const std::string& key, std::size_t limit) {
  if (!check_name(key, kMaxStoreKeyLength).ok()) return std::nullopt;
  auto root = folders.roaming_data_dir();
  if (!root.ok()) return std::nullopt;
  auto text = stored_text(files, document_path(join_file_name(*root, kStoreFolderName), key), key, limit);
  if (!text.ok()) return std::nullopt;
  return std::move(*text);
}

CommandResult kv_set(KvStore& store, const std::string& key, const std::string& value) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  const std::string_view text = value;
  if (auto fits = check_document_size({&text, 1}); !fits.ok()) return fits.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto written = write_document(store.files(), document_path(*folder, key), {&text, 1}); !written.ok()) {
    return written.error_value();
  }
  store.tell_watchers(key, value);
  return Json(nullptr);
}

CommandResult kv_patch(KvStore& store, const std::string& key, const std::string& base,
                       std::span<const TextEdit> edits) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  if (!is_digest_text(base)) return invalid_args("kv_patch", "base", "expected 64 lower-case hexadecimal digits");
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();
  const fs::path path = document_path(*folder, key);

  KvStore::PatchLock patching(store, key);
  auto text = stored_text(store.files(), path, key);
  if (!text.ok()) return text.error_value();
  if (!*text) return make_error(error_code::kStorePatchStale, key);
  const std::string_view stored = **text;

  // The edited text stays in pieces (the stored text around the inserts) from here to the
  // disk: joining a multi-megabyte document would cost as much as the rest of the patch.
  // Up to the first edit both texts are alike, and that part is hashed once for both.
  auto edited = apply_text_edits(stored, edits);
  const std::size_t alike = edited.ok() ? edited->front().size() : 0;
  Sha256Digester stored_digest;
  stored_digest.add(stored.substr(0, alike));
  Sha256Digester edited_digest(stored_digest);
  stored_digest.add(stored.substr(alike));
  // The page edited another text than the stored one: it sends the whole text instead.
  if (stored_digest.finish_hex() != base) return make_error(error_code::kStorePatchStale, key);
  if (edits.empty()) return Json{{"digest", base}};

  if (!edited.ok()) return invalid_args("kv_patch", "edits", edited.error());
  if (auto fits = check_document_size(*edited); !fits.ok()) return fits.error_value();
  if (auto written = write_document(store.files(), path, *edited); !written.ok()) return written.error_value();
  for (std::string_view piece : std::span(*edited).subspan(1)) edited_digest.add(piece);
  return Json{{"digest", edited_digest.finish_hex()}};
}

CommandResult kv_remove(KvStore& store, const std::string& key) {
  if (auto valid = check_name(key, kMaxStoreKeyLength); !valid.ok()) return valid.error_value();
  auto folder = store.store_dir();
  if (!folder.ok()) return folder.error_value();

  if (auto removed = store.files().remove_file(document_path(*folder, key)); !removed.ok()) {
    return make_error(error_code::kStoreWriteFailed, removed.error());
  }
  store.tell_watchers(key, std::nullopt);
  return Json(nullptr);
}

}  // namespace qorvex
