// The key-value document store: one JSON text document per key, each in its own file
// "<key>.json" in the "store" folder. The store never parses a document; it lists, reads,
// writes and removes whole texts exactly as the front end sent them.
#pragma once

#include "core/folders/data_folders.h"
#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace qorvex {

// Keys are file names: 1 to 200 ASCII letters, digits, "-", "." and "_", not starting
// with ".".
inline constexpr std::size_t kMaxStoreKeyLength = 200;
// A document may hold up to 32 MiB of UTF-8, inclusive.
inline constexpr std::size_t kMaxStoreDocumentBytes = 0x2000000;

// The store's state: where the documents live. Documents themselves are never cached.
// Safe to share between threads; no lock guards the documents (the last rename wins).
class KvStore {
 public:
  explicit KvStore(DataFolders& folders);

  // The "store" folder, created on first use and then kept.
  // Errors: "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...".
  Result<std::filesystem::path> store_dir();
  // Where the documents are read and written.
  FileSystem& files() { return folders_.files(); }

 private:
  DataFolders& folders_;
};

// Every document: an object mapping each key to its text. Files that are not documents
// (other endings, keys that break the name rule, temporary files, files over the limit)
// are skipped. One document that cannot be read fails the whole load, so the front end
// never mistakes a partial store for the whole one.
// Errors: "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_READ_FAILED: <key>: <reason>".
CommandResult kv_load_all(KvStore& store);

// One document's text, or null when it does not exist (or is over the limit, which the
// load skips as well). For native callers; the front end loads everything at once.
// Errors: "INVALID_NAME", "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_READ_FAILED: <key>: <reason>".
CommandResult kv_get(KvStore& store, const std::string& key);

// Replaces (or creates) the document `key` with `value`, atomically. Result null.
// Errors: "INVALID_NAME", "STORE_DOCUMENT_TOO_LARGE", "PATH_UNAVAILABLE: ...",
// "STORE_UNAVAILABLE: ...", "STORE_WRITE_FAILED: ...".
CommandResult kv_set(KvStore& store, const std::string& key, const std::string& value);

// Removes the document `key`; a missing document counts as removed. Result null.
// Errors: "INVALID_NAME", "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_WRITE_FAILED: ...".
CommandResult kv_remove(KvStore& store, const std::string& key);

}  // namespace qorvex
