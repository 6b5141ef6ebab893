/*
 * Parses a URL into a normalised https form, or tells a malformed one from one with another
 * scheme. parse_https_url cleans and splits the text, checks the authority, then cuts off the
 * fragment and the query before resolving the path. Each part is percent-encoded by the rules of
 * its own place, and href is put together from the results, so it agrees with the separate host,
 * port and path fields.
 */
#include "core/http/https_url.h"

#include "base/error_codes.h"
#include "base/special_url.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace qorvex {
namespace {

const Error kInvalid = make_error(error_code::kInvalidUrl);
const Error kInsecure = make_error(error_code::kInsecureUrl);

enum class EncodeSet { kFragment, kQuery, kPath, kUserinfo };

// The sets are not nested: a backquote is left alone only in a query, and a single quote is
// encoded only there. "%" is in none of them, so escapes already in the text are not encoded
// twice: "a b%20" becomes "a%20b%20".
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (c) {
    case ' ':
    case '"':
    case '<':
    case '>':
      return true;
    case '`':
      return set != EncodeSet::kQuery;
    case '#':
      return set != EncodeSet::kFragment;
    case '\'':
      return set == EncodeSet::kQuery;
    case '?':
    case '{':
    case '}':
      return set == EncodeSet::kPath || set == EncodeSet::kUserinfo;
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return set == EncodeSet::kUserinfo;
    default:
      return false;
  }
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

struct Authority {
  std::string userinfo;  // encoded, with the "@" when there is one
  std::string host;
  std::optional<uint16_t> port;
};

std::optional<Authority> parse_authority(std::string_view authority) {
  Authority out;
  // The last "@" ends the user information, so earlier ones belong to it: "a@b@h" gives the host
  // "h" and the user "a%40b".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    std::string encoded = percent_encode(userinfo.substr(0, colon), EncodeSet::kUserinfo);
    // Only the first colon separates name from password: "u:p:q" becomes "u:p%3Aq". An empty
    // password loses its colon, and if nothing is left the "@" goes too.
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      encoded += ':' + percent_encode(userinfo.substr(colon + 1), EncodeSet::kUserinfo);
    }
    if (!encoded.empty()) out.userinfo = encoded + "@";
    authority.remove_prefix(at + 1);
  }
  const auto host_and_port = split_host_and_port(authority);
  if (!host_and_port) return std::nullopt;
  auto host = serialise_special_url_host(host_and_port->host);
  if (!host) return std::nullopt;
  out.host = std::move(*host);
  out.port = host_and_port->port;
  return out;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// A dot may also be written "%2e" in either case, so the lengths 2, 4 and 6 cover "..", one plain
// and one escaped dot, and two escaped ones.
bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) return (s[0] == '.' && is_single_dot(s.substr(1))) || (is_single_dot(s.substr(0, 3)) && s[3] == '.');
  if (s.size() == 6) return is_single_dot(s.substr(0, 3)) && is_single_dot(s.substr(3));
  return false;
}

// Path of a special URL: backslashes are slashes, "." and ".." segments are resolved.
std::string normalise_path(std::string_view raw) {
  // "/a/../b/." runs as: push "a", pop it, push "b", then add an empty segment for the final dot,
  // giving "/b/".
  std::vector<std::string> segments;
  std::size_t start = raw.empty() ? 0 : 1;  // raw is empty or begins with a slash
  if (raw.empty()) return "/";
  for (;;) {
    std::size_t end = raw.find_first_of("/\\", start);
    const bool last = end == std::string_view::npos;
    const std::string_view segment = raw.substr(start, last ? std::string_view::npos : end - start);
    if (is_double_dot(segment)) {
      // A ".." at the root has nothing to remove and is ignored, so a path cannot climb above "/".
      if (!segments.empty()) segments.pop_back();
      // A final dot segment names a directory, and the empty segment keeps its closing slash:
      // "/a/b/.." gives "/a/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(segment, EncodeSet::kPath));
    }
    if (last) break;
    start = end + 1;
  }
  std::string path;
  for (const auto& s : segments) path += "/" + s;
  return path.empty() ? "/" : path;
}

}  // namespace

Result<HttpsUrl> parse_https_url(std::string_view text) {
  // Measured on the raw text, before any cleaning, so the work on a huge input stays small.
  if (text.size() > kMaxUrlBytes) return kInvalid;
  const std::string input = clean_url_text(text);
  auto parts = split_special_url(input);
  if (!parts) return kInvalid;
  const std::string& scheme = parts->scheme;
  const bool special = scheme == "https" || scheme == "http" || scheme == "wss" || scheme == "ws" ||
                       scheme == "ftp";
  // Other schemes (file, mailto, data, ...) read as URLs of their own kind: not ours.
  if (!special) return kInsecure;

  auto authority = parse_authority(parts->authority);
  if (!authority) return kInvalid;
  // Comes after the authority check, so an http URL with a bad host or port is reported as
  // invalid, not as insecure.
  if (scheme != "https") return kInsecure;

  std::string_view rest = parts->rest;
  std::optional<std::string_view> fragment;
  // The fragment is cut first because it may hold a "?": in "/p#a?b" the fragment is "a?b" and
  // there is no query.
  if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> query;
  if (const std::size_t question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  HttpsUrl url;
  url.host = authority->host;
  url.port = authority->port.value_or(443);
  url.path_and_query = normalise_path(rest);
  // An empty query is still present, so "/p?" keeps its question mark.
  if (query) url.path_and_query += "?" + percent_encode(*query, EncodeSet::kQuery);
  url.href = "https://" + authority->userinfo + url.host;
  if (url.port != 443) url.href += ":" + std::to_string(url.port);
  url.href += url.path_and_query;
  if (fragment) url.href += "#" + percent_encode(*fragment, EncodeSet::kFragment);
  return url;
}

}  // namespace qorvex
