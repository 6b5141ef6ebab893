// The key-value document store: one JSON text document per key, each in its own file
// "<key>.json" in the "store" folder. The store never parses a document; it lists, reads,
// writes and removes whole texts exactly as the front end sent them.
#pragma once

#include "core/folders/data_folders.h"
#include "core/store/text_edits.h"
#include "base/result.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qorvex {

// Keys are file names: 1 to 200 ASCII letters, digits, "-", "." and "_", not starting
// with ".".
inline constexpr std::size_t kMaxStoreKeyLength = 200;
// A document may hold up to 32 MiB of UTF-8, inclusive.
inline constexpr std::size_t kMaxStoreDocumentBytes = 0x2000000;

// The store's state: where the documents live. Documents themselves are never cached.
// Safe to share between threads. Only patches lock the documents, against each other;
// between whole writes the last rename wins.
class KvStore {
  struct DocumentLock {
    std::mutex mutex;
    std::size_t users = 0;  // patches holding or waiting for `mutex`
  };
  using DocumentLocks = std::map<std::string, DocumentLock, std::less<>>;

 public:
  explicit KvStore(DataFolders& folders);

  // The "store" folder, created on first use and then kept.
  // Errors: "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...".
  Result<std::filesystem::path> store_dir();
  // Where the documents are read and written.
  FileSystem& files() { return folders_.files(); }

  // Held by a patch of one document from its read to its write, so that no two patches of
  // it interleave; patches of different documents run side by side. Whole writes do not take
  // it: the page sends one write per key at a time.
  class PatchLock {
   public:
    PatchLock(KvStore& store, const std::string& key);
    ~PatchLock();
    PatchLock(const PatchLock&) = delete;
    PatchLock& operator=(const PatchLock&) = delete;

   private:
    KvStore& store_;
    DocumentLocks::iterator lock_;
  };
  // The documents whose lock a patch holds or waits for. A lock lives only that long, so the
  // keys the page names (refused patches included) leave nothing behind.
  std::size_t patch_locks();

  // Called with a document's new text after kv_set wrote it, or with nullopt after kv_remove
  // removed it, on the thread that did it. Only for short documents, which the page always
  // sends whole: kv_patch tells no one. Watch before the dispatcher's first call; the
  // watchers never change afterwards, so the writers read them without a lock.
  using DocumentWatcher = std::function<void(const std::optional<std::string>& text)>;
  void watch(std::string key, DocumentWatcher watcher);
  void tell_watchers(const std::string& key, const std::optional<std::string>& text) const;

 private:
  DataFolders& folders_;
  std::multimap<std::string, DocumentWatcher, std::less<>> watchers_;
  std::mutex document_locks_guard_;
  DocumentLocks document_locks_;
};

// Which documents a load answers with: those named in `only` when it is given, and never
// those named in `except`. The front end reads the long documents its first screen does not
// need in a second load, after the window is drawn.
struct LoadKeys {
  std::optional<std::vector<std::string>> only;
  std::vector<std::string> except;
  // The texts the caller already holds, by key: the SHA-256 of each (64 lower-case hex
  // digits). A document whose text has that digest is answered as null instead of its text,
  // so that megabytes the caller only checks against its own copy are not sent again.
  std::map<std::string, std::string, std::less<>> known;

  bool wants(const std::string& key) const;
};

// Every document: an object mapping each key to its text (null for one `keys.known` holds
// already). Files that are not documents
// (other endings, keys that break the name rule, temporary files, files over the limit)
// are skipped. One document that cannot be read fails the whole load, so the front end
// never mistakes a partial store for the whole one; a document left out by `keys` is not
// read, so it fails nothing.
// Errors: "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_READ_FAILED: <key>: <reason>".
CommandResult kv_load_all(KvStore& store, const LoadKeys& keys = {});

// One document's text, or null when it does not exist (or is over the limit, which the
// load skips as well). For native callers; the front end loads everything at once.
// Errors: "INVALID_NAME", "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_READ_FAILED: <key>: <reason>".
CommandResult kv_get(KvStore& store, const std::string& key);

// One document's text as it is on disk, for a caller that runs before the store is set up:
// creates nothing and removes nothing (no folder, no clean-up of temporaries). nullopt when
// there is no such document, it is longer than `limit` bytes, or it cannot be read, whatever
// the reason.
std::optional<std::string> kv_peek(FileSystem& files, AppFolders& folders, const std::string& key,
                                   std::size_t limit = kMaxStoreDocumentBytes);

// Replaces (or creates) the document `key` with `value`, atomically. Result null.
// Errors: "INVALID_NAME", "STORE_DOCUMENT_TOO_LARGE", "PATH_UNAVAILABLE: ...",
// "STORE_UNAVAILABLE: ...", "STORE_WRITE_FAILED: ...".
CommandResult kv_set(KvStore& store, const std::string& key, const std::string& value);

// Edits the document `key` instead of rewriting it whole: `edits` (UTF-16 offsets, see
// text_edits.h) apply to the stored text whose SHA-256 is `base` (64 lower-case hex
// digits), and the result is written as kv_set writes. An empty list writes nothing.
// Result {"digest": <SHA-256 hex of the new text>}.
// Errors: "INVALID_NAME", "STORE_PATCH_STALE: <key>" (no document, or not the one `base`
// names: the page then sends the whole text), the argument error of `base` or `edits`
// ("invalid args `edits` for command `kv_patch`: <reason>"), "STORE_DOCUMENT_TOO_LARGE",
// "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...", "STORE_READ_FAILED: <key>: <reason>",
// "STORE_WRITE_FAILED: ...".
CommandResult kv_patch(KvStore& store, const std::string& key, const std::string& base,
                       std::span<const TextEdit> edits);

// Removes the document `key`; a missing document counts as removed. Result null.
// Errors: "INVALID_NAME", "PATH_UNAVAILABLE: ...", "STORE_UNAVAILABLE: ...",
// "STORE_WRITE_FAILED: ...".
CommandResult kv_remove(KvStore& store, const std::string& key);

}  // namespace qorvex
