#include "core/http/https_url.h"

#include "core/util/utf8.h"

#include <arpa/inet.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace qorvex {
namespace {

const Error kInvalid = Error{"INVALID_URL"};
const Error kInsecure = Error{"INSECURE_URL"};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) {
  if (is_digit(c)) return c - '0';
  return to_lower(c) - 'a' + 10;
}

// Browsers drop these before reading a URL.
std::string clean_input(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') out += text[i];
  }
  return out;
}

enum class EncodeSet { kFragment, kQuery, kPath, kUserinfo };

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

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2])) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// One part of a dotted IPv4 address as browsers read it: decimal, 0x-hex or 0-octal.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    radix = 16;
    part.remove_prefix(2);
  } else if (part.size() >= 2 && part[0] == '0') {
    radix = 8;
    part.remove_prefix(1);
  }
  uint64_t value = 0;
  for (char c : part) {
    int digit;
    if (radix == 16 && is_hex(c)) {
      digit = hex_value(c);
    } else if (radix != 16 && is_digit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;  // saturate: too large either way
  }
  return value;
}

std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  const std::string_view last = parts.back();
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value() && last.size() >= 2 && last[0] == '0' &&
         (last[1] == 'x' || last[1] == 'X');
}

std::optional<std::string> parse_ipv4(std::string_view host) {
  auto parts = split_dots(host);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (auto part : parts) {
    auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

bool is_forbidden_domain_byte(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> parse_host(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if (input.front() == '[') {
    if (input.size() < 3 || input.back() != ']') return std::nullopt;
    const std::string inner(input.substr(1, input.size() - 2));
    in6_addr address{};
    if (::inet_pton(AF_INET6, inner.c_str(), &address) != 1) return std::nullopt;
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &address, text, sizeof text);
    return "[" + std::string(text) + "]";
  }
  std::string host = percent_decode(input);
  if (host.empty() || to_valid_utf8(host) != host) return std::nullopt;
  for (char& c : host) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return std::nullopt;
    c = to_lower(c);
  }
  if (ends_in_number(host)) return parse_ipv4(host);
  return host;
}

struct Authority {
  std::string userinfo;  // encoded, with the "@" when there is one
  std::string host;
  std::optional<uint16_t> port;
};

std::optional<Authority> parse_authority(std::string_view authority) {
  Authority out;
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const std::size_t colon = userinfo.find(':');
    std::string encoded = percent_encode(userinfo.substr(0, colon), EncodeSet::kUserinfo);
    if (colon != std::string_view::npos && colon + 1 < userinfo.size()) {
      encoded += ':' + percent_encode(userinfo.substr(colon + 1), EncodeSet::kUserinfo);
    }
    if (!encoded.empty()) out.userinfo = encoded + "@";
    authority.remove_prefix(at + 1);
  }
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size(); ++i) {
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) {
      colon = i;
      break;
    }
  }
  auto host = parse_host(authority.substr(0, colon));
  if (!host) return std::nullopt;
  out.host = std::move(*host);
  if (colon != std::string_view::npos) {
    const std::string_view digits = authority.substr(colon + 1);
    uint32_t port = 0;
    for (char c : digits) {
      if (!is_digit(c)) return std::nullopt;
      port = port * 10 + (c - '0');
      if (port > 65535) return std::nullopt;
    }
    if (!digits.empty()) out.port = static_cast<uint16_t>(port);
  }
  return out;
}

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
bool is_double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) return (s[0] == '.' && is_single_dot(s.substr(1))) || (is_single_dot(s.substr(0, 3)) && s[3] == '.');
  if (s.size() == 6) return is_single_dot(s.substr(0, 3)) && is_single_dot(s.substr(3));
  return false;
}

// Path of a special URL: backslashes are slashes, "." and ".." segments are resolved.
std::string normalise_path(std::string_view raw) {
  std::vector<std::string> segments;
  std::size_t start = raw.empty() ? 0 : 1;  // raw is empty or begins with a slash
  if (raw.empty()) return "/";
  for (;;) {
    std::size_t end = raw.find_first_of("/\\", start);
    const bool last = end == std::string_view::npos;
    const std::string_view segment = raw.substr(start, last ? std::string_view::npos : end - start);
    if (is_double_dot(segment)) {
      if (!segments.empty()) segments.pop_back();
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
  const std::string input = clean_input(text);
  if (input.empty() || !is_alpha(input[0])) return kInvalid;
  std::size_t colon = 1;
  while (colon < input.size() && (is_alpha(input[colon]) || is_digit(input[colon]) || input[colon] == '+' ||
                                  input[colon] == '-' || input[colon] == '.')) {
    ++colon;
  }
  if (colon >= input.size() || input[colon] != ':') return kInvalid;
  std::string scheme = input.substr(0, colon);
  for (char& c : scheme) c = to_lower(c);

  const bool special = scheme == "https" || scheme == "http" || scheme == "wss" || scheme == "ws" ||
                       scheme == "ftp";
  // Other schemes (file, mailto, data, ...) read as URLs of their own kind: not ours.
  if (!special) return kInsecure;

  std::string_view rest = std::string_view(input).substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const std::size_t authority_end = rest.find_first_of("/\\?#");
  auto authority = parse_authority(rest.substr(0, authority_end));
  if (!authority) return kInvalid;
  if (scheme != "https") return kInsecure;

  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  std::optional<std::string_view> fragment;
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
  if (query) url.path_and_query += "?" + percent_encode(*query, EncodeSet::kQuery);
  url.href = "https://" + authority->userinfo + url.host;
  if (url.port != 443) url.href += ":" + std::to_string(url.port);
  url.href += url.path_and_query;
  if (fragment) url.href += "#" + percent_encode(*fragment, EncodeSet::kFragment);
  return url;
}

}  // namespace qorvex
