/*
 * Turns a request URL into a decoded front-end file. resolve_asset reduces the URL to a path with
 * request_path, builds four candidates from it, and turns each into a table key until
 * lookup_checked reports something other than a missing key. Such a lookup is one perfect-hash
 * probe, followed on a hit by a full brotli decode into a new buffer. The functions keep no state
 * between calls and read only the table they are given.
 */
#include "core/assets/asset_table.h"

#include "core/assets/brotli_stream.h"
#include "core/assets/siphash.h"
#include "base/error_codes.h"
#include "base/log.h"
#include "base/utf8.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace qorvex {
namespace {

constexpr char kLogTarget[] = "qorvex_lib::assets";

// The sizes are compared first because this form of std::equal reads as many characters from b as
// a has. The casts matter too: std::tolower is undefined for a negative char.
bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%" followed by two hexadecimal digits becomes that byte; any other "%" stays.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must exist. In "a%4" the "%" is at 1, and 1 + 2 is not below the size 3, so it
    // is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // "%2F" gives 2 * 16 + 15 = 47, the byte "/". The text is decoded once only, so "%252F"
        // becomes "%2F" and not "/".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Steps 1 to 5 of serving a request: the path p whose candidates are tried.
std::string request_path(std::string_view url, std::string_view origin) {
  url = url.substr(0, std::min(url.find_first_of("?#"), url.size()));

  std::string_view path;
  // Requiring a "/" right after the origin keeps out a longer host name that merely starts with
  // it. The strict size test keeps that index in range.
  if (url.size() > origin.size() && ascii_iequals(url.substr(0, origin.size()), origin) &&
      url[origin.size()] == '/') {
    path = url.substr(origin.size());
  }  // another origin and the bare origin give the empty path

  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  // Escapes can produce arbitrary bytes, so the UTF-8 repair has to come after the decoding.
  std::string p = to_valid_utf8(percent_decode(path));
  if (!p.empty() && p.front() == '/') p.erase(0, 1);
  if (p.empty()) p = "index.html";
  return p;
}

}  // namespace

PerfectHashParts perfect_hash_parts(uint64_t hash_key, std::string_view key) {
  // Whatever lays out a table must derive the same three numbers from a key. Otherwise find would
  // probe the wrong slot and report a stored key as missing.
  const Hash128 h = siphash13_128(0, hash_key, key);
  return PerfectHashParts{static_cast<uint32_t>(h.h1 >> 32), static_cast<uint32_t>(h.h1),
                          static_cast<uint32_t>(h.h2)};
}

AssetLookup AssetTable::lookup_checked(std::string_view key) const {
  const AssetEntry* entry = files.find(key);
  if (!entry) return AssetLookup{AssetLookup::Status::NotFound, {}};
  std::optional<std::string> bytes = brotli_decode(entry->data);
  if (!bytes) return AssetLookup{AssetLookup::Status::DecodeFailed, {}};
  return AssetLookup{AssetLookup::Status::Found, std::move(*bytes)};
}

std::optional<std::string> AssetTable::lookup(std::string_view key) const {
  AssetLookup result = lookup_checked(key);
  if (result.status == AssetLookup::Status::DecodeFailed) {
    log_record(LogLevel::Error, kLogTarget, make_error(error_code::kAssetDecodeFailed, std::string(key)).text);
  }
  if (!result.found()) return std::nullopt;
  // The explicit move is needed because a member of a local variable is not moved on return by
  // itself; without it the whole file would be copied.
  return std::move(result.bytes);
}

std::vector<PolicyHash> AssetTable::policy_hashes(std::string_view page_key) const {
  // Duplicates are not removed: a hash that is both global and in the page's list appears twice.
  std::vector<PolicyHash> hashes(global_hashes.begin(), global_hashes.end());
  if (const PageHashEntry* page = page_hashes.find(page_key)) {
    hashes.insert(hashes.end(), page->hashes.begin(), page->hashes.end());
  }
  return hashes;
}

std::string asset_key_for_path(std::string_view path) {
  std::string key;
  size_t start = 0;
  while (start <= path.size()) {
    // Without a further separator, end is the path size and start then passes it, which ends the
    // loop. "a//.\b" splits into "a", "", "." and "b" and gives "/a/b".
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key.push_back('/');
      key.append(segment);
    }
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

Result<ServedAsset> resolve_asset(const AssetTable& table, std::string_view url,
                                  std::string_view origin) {
  const std::string p = request_path(url, origin);
  // For p = "docs" the keys are "/docs", "/docs.html", "/docs/index.html" and "/index.html". The
  // last one answers unknown paths, so the not-found error needs a table without "/index.html".
  const std::array<std::string, 4> candidates = {p, p + ".html", p + "/index.html", "index.html"};
  for (const std::string& candidate : candidates) {
    std::string key = asset_key_for_path(candidate);
    AssetLookup result = table.lookup_checked(key);
    switch (result.status) {
      case AssetLookup::Status::Found:
        return ServedAsset{std::move(key), std::move(result.bytes)};
      case AssetLookup::Status::DecodeFailed:
        // Answering with another file would hide a broken one.
        return make_error(error_code::kAssetDecodeFailed, key);
      case AssetLookup::Status::NotFound:
        break;
    }
  }
  return make_error(error_code::kAssetNotFound, p);
}

std::string_view content_type_for_key(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".html", "text/html"},          {".js", "text/javascript"},
      {".mjs", "text/javascript"},     {".css", "text/css"},
      {".png", "image/png"},           {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},         {".webp", "image/webp"},
      {".json", "application/json"},   {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},        {".woff2", "font/woff2"},
      {".woff", "font/woff"},          {".wav", "audio/wav"},
      {".txt", "text/plain"},          {".map", "application/json"},
  };
  const size_t slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  for (const auto& [extension, type] : kTypes) {
    // At least one character must precede the extension: "/a/B.HTML" is text/html, but "/a/.html"
    // gets the default type. Cutting at the last slash first keeps the slash from counting as that
    // character.
    if (name.size() > extension.size() &&
        ascii_iequals(name.substr(name.size() - extension.size()), extension)) {
      return type;
    }
  }
  return "application/octet-stream";
}

}  // namespace qorvex
