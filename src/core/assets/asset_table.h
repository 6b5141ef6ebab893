// The embedded asset table: the whole built front end as brotli streams under a perfect-hash
// index, with the script hashes of the content security policy, and the
// resolution of a request URL of the program's own scheme to the file that answers it.
//
// A table refers to constant data and owns nothing; it is immutable, so any number of
// threads may use it at once. The program's table is `embedded_assets()`
// (core/assets/embedded_assets.h); tests build one with core/assets/asset_builder.h.
#pragma once

#include "core/access/app_origin.h"
#include "core/access/policy_hash.h"
#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// One front-end file: its key (the path below the front-end root with a leading "/", "/"
// between folders) and its bytes as exactly one complete brotli stream.
struct AssetEntry {
  std::string_view key;
  std::string_view data;
};

// The entry of `page_hashes`: the hashes that apply to one page alone.
struct PageHashEntry {
  std::string_view key;
  std::span<const PolicyHash> hashes;
};

struct Displacement {
  uint32_t d1;
  uint32_t d2;
};

// The three numbers a key's SipHash-1-3/128 (keys 0 and `hash_key`) gives the index:
// g = high 32 bits of h1, f1 = low 32 bits of h1, f2 = low 32 bits of h2.
struct PerfectHashParts {
  uint32_t g;
  uint32_t f1;
  uint32_t f2;
};

PerfectHashParts perfect_hash_parts(uint64_t hash_key, std::string_view key);

// (d2 + f1 * d1 + f2) wrapping at 2^32, then mod `entry_count` (which must not be 0).
inline size_t perfect_hash_slot(const PerfectHashParts& parts, Displacement d, size_t entry_count) {
  const uint32_t mixed = d.d2 + parts.f1 * d.d1 + parts.f2;
  return static_cast<size_t>(mixed % entry_count);
}

// A map whose layout is fixed at build time: `entries` in slot order, one displacement pair
// per five entries (rounded up), and the hash key the build chose so that every key lands in
// a slot of its own. `T` has a `key` member.
template <class T>
struct PerfectHashMap {
  std::span<const Displacement> displacements;
  std::span<const T> entries;
  uint64_t hash_key = 0;

  // The slot a key hashes to, whether or not the entry there has this key; absent for a map
  // without displacement pairs.
  std::optional<size_t> slot(std::string_view key) const {
    if (displacements.empty() || entries.empty()) return std::nullopt;
    const PerfectHashParts parts = perfect_hash_parts(hash_key, key);
    return perfect_hash_slot(parts, displacements[parts.g % displacements.size()], entries.size());
  }

  // The entry with exactly this key (same length, same bytes), or null. Allocates nothing.
  const T* find(std::string_view key) const {
    const std::optional<size_t> at = slot(key);
    if (!at) return nullptr;
    const T& entry = entries[*at];
    return entry.key == key ? &entry : nullptr;
  }
};

// The outcome of `AssetTable::lookup_checked`: a missing key and a stream that does not
// decode are told apart so that the second can be reported as an error.
struct AssetLookup {
  enum class Status { Found, NotFound, DecodeFailed };
  Status status;
  std::string bytes;  // the decoded file when found

  bool found() const { return status == Status::Found; }
};

struct AssetTable {
  PerfectHashMap<AssetEntry> files;
  std::span<const PolicyHash> global_hashes;  // every script's hash, by ascending byte value
  PerfectHashMap<PageHashEntry> page_hashes;

  // The decoded file with exactly this key, as a new buffer; absent when no file has the key
  // or its stream does not decode. Every call decodes again. A stream that does not decode
  // is logged at error level (target "qorvex_lib::assets"), so it is never a silent miss.
  std::optional<std::string> lookup(std::string_view key) const;

  // As `lookup`, telling a missing key from a stream that fails to decode. Logs nothing: the
  // caller reports what it makes of a decode failure.
  AssetLookup lookup_checked(std::string_view key) const;

  // Every entry in slot order, with its stored (compressed) stream.
  std::span<const AssetEntry> enumerate() const { return files.entries; }

  // The hashes the policy of the page with this key carries: all global hashes, then the
  // page's own list if the page has one.
  std::vector<PolicyHash> policy_hashes(std::string_view page_key) const;
};

// The table key of a request path: split at "/" and "\", drop empty and "." segments, keep
// ".." segments, join with "/" behind a leading "/".
std::string asset_key_for_path(std::string_view path);

// Errors of `resolve_asset`: "ASSET_NOT_FOUND: <path>", "ASSET_DECODE_FAILED: <key>".

struct ServedAsset {
  std::string key;    // the served key; a key ending in ".html" makes the answer a page
  std::string bytes;  // the decoded file
};

// The file that answers a request URL of the front end's own origin: query and fragment
// cut, one trailing "/" dropped, percent escapes decoded, then the candidates p,
// p + ".html", p + "/index.html" and "index.html" in turn. A URL of another origin asks for
// the page. No candidate found is ASSET_NOT_FOUND; a candidate whose stream does not decode
// is ASSET_DECODE_FAILED and is never replaced by a later candidate (the file is broken,
// not missing). The caller logs the error at error level.
Result<ServedAsset> resolve_asset(const AssetTable& table, std::string_view url,
                                  std::string_view origin = kAppOrigin);

// The content type to answer a file with, by the extension of its key;
// "application/octet-stream" for anything unknown.
std::string_view content_type_for_key(std::string_view key);

}  // namespace qorvex
