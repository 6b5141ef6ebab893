/*
 * Splits the text of a URL and brings its host into one canonical form, so that different
 * spellings of a host come out alike. The steps build on each other: clean_url_text strips the
 * white space that split_special_url would stumble over, split_special_url cuts out the authority,
 * split_host_and_port divides that, and parse_special_url_host decides between IPv6, IPv4 and
 * domain. A refusal is an empty optional. The only state kept between calls is the ICU converter,
 * opened on first use.
 */
#include "base/special_url.h"

#include "base/utf8.h"

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <climits>
#include <memory>
#include <vector>

namespace qorvex {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
int hex_value(char c) { return is_digit(c) ? c - '0' : to_lower(c) - 'a' + 10; }

// Decodes in one pass, so decoded text is not decoded again: "%2541" becomes "%41". A "%" without
// two hex digits after it stays as it is, and parse_special_url_host then refuses the host for it.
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

// Runs on the host after decoding, so "a%2Fb" is refused for its "/". Bytes from 0x80 up need no
// case, because needs_idna sends such hosts through the conversion to ASCII first.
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

// The result has at least one part, which callers rely on when they take back(). "a." gives "a"
// and an empty part.
std::vector<std::string_view> split_dots(std::string_view host) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(host.substr(start));
      return parts;
    }
    parts.push_back(host.substr(start, dot - start));
    start = dot + 1;
  }
}

// One part of a dotted IPv4 address: decimal, hex after "0x", octal after a leading "0".
// Values beyond 32 bits saturate, which is out of range wherever the result is used.
std::optional<uint64_t> parse_ipv4_number(std::string_view part) {
  if (part.empty()) return std::nullopt;
  int radix = 10;
  // A bare "0x" leaves no digits and counts as 0, while a lone "0" is too short for the octal
  // branch and is read as decimal.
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
    // Holding the value at 2^32 keeps the next multiplication far inside 64 bits, however long the
    // part is.
    if (value > 0xFFFFFFFFull) value = 0x100000000ull;
  }
  return value;
}

// A host whose last label is a number is an IPv4 address or nothing: never a domain.
bool ends_in_number(std::string_view host) {
  auto parts = split_dots(host);
  // One trailing dot is not a label of its own, so "1.2.3.4." still ends in a number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  const std::string_view last = parts.back();
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_digit(c);
  return all_digits || parse_ipv4_number(last).has_value();
}

std::optional<uint32_t> parse_ipv4(std::string_view host) {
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
  // The last number fills all the bytes the others leave. "127.1" has two parts, so the last must
  // be below 2^24, and the address is 127 * 2^24 + 1, or 127.0.0.1.
  if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) return std::nullopt;
  uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(address);
}

// Failures that browsers ignore: they check neither hyphen placement nor DNS lengths.
constexpr uint32_t kIgnoredIdnaErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                        UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                        UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// One converter for the process: ICU's converter is immutable once opened, so threads may
// share it. Null when ICU cannot open it, and then every international domain is refused.
const UIDNA* idna_converter() {
  static const std::unique_ptr<UIDNA, IdnaCloser> converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status)) {
      if (idna != nullptr) uidna_close(idna);
      idna = nullptr;
    }
    return std::unique_ptr<UIDNA, IdnaCloser>(idna);
  }();
  return converter.get();
}

// The Unicode IDNA mapping, normalisation, validation and Punycode encoding of a domain,
// non-transitional as browsers do it ("faß.de" stays distinct from "fass.de"). `domain` is
// well-formed UTF-8. Nothing when a label is refused.
std::optional<std::string> domain_to_ascii(const std::string& domain) {
  const UIDNA* idna = idna_converter();
  // The bound keeps both the length and the doubled buffer size within int32_t, the type ICU
  // takes.
  if (idna == nullptr || domain.size() > INT32_MAX / 4) return std::nullopt;
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                                  static_cast<int32_t>(out.size()), &info, &status);
    // On overflow ICU reports the length it needs, so the second attempt has a buffer of exactly
    // that size.
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length), '\0');
      continue;
    }
    // A domain can map to nothing, for example one made of soft hyphens alone, and an empty host
    // is refused.
    if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0 || length <= 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

// Expects lower case, since "XN--" would go unnoticed. Labels already in Punycode also need the
// conversion, which validates what they encode.
bool needs_idna(std::string_view lower_host) {
  for (char c : lower_host) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  for (std::string_view label : split_dots(lower_host)) {
    if (label.starts_with("xn--")) return true;
  }
  return false;
}

std::string dotted_decimal(uint32_t address) {
  return std::to_string((address >> 24) & 255) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// `bracketed` is "[...]"; the result is the address in its shortest form, in brackets.
std::optional<std::string> parse_ipv6(std::string_view bracketed) {
  if (bracketed.size() < 3 || bracketed.back() != ']') return std::nullopt;
  const std::string inner(bracketed.substr(1, bracketed.size() - 2));
  in6_addr address{};
  if (::inet_pton(AF_INET6, inner.c_str(), &address) != 1) return std::nullopt;
  char text[INET6_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET6, &address, text, sizeof text);
  return "[" + std::string(text) + "]";
}

}  // namespace

std::string clean_url_text(std::string_view text) {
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

// Expects text without leading white space, as clean_url_text leaves it. Any run of slashes and
// backslashes after the colon is skipped, even an empty one, so "HTTPS:\\host/a?b" gives "https",
// "host" and "/a?b". Which scheme it is plays no part here.
std::optional<SpecialUrlParts> split_special_url(std::string_view text) {
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  std::size_t colon = 1;
  while (colon < text.size() && (is_alpha(text[colon]) || is_digit(text[colon]) || text[colon] == '+' ||
                                 text[colon] == '-' || text[colon] == '.')) {
    ++colon;
  }
  if (colon >= text.size() || text[colon] != ':') return std::nullopt;
  SpecialUrlParts parts;
  parts.scheme = std::string(text.substr(0, colon));
  for (char& c : parts.scheme) c = to_lower(c);

  std::string_view rest = text.substr(colon + 1);
  while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\')) rest.remove_prefix(1);
  const std::size_t authority_end = rest.find_first_of("/\\?#");
  parts.authority = rest.substr(0, authority_end);
  parts.rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  return parts;
}

std::optional<HostAndPort> split_host_and_port(std::string_view authority) {
  std::size_t colon = std::string_view::npos;
  bool in_brackets = false;
  for (std::size_t i = 0; i < authority.size() && colon == std::string_view::npos; ++i) {
    // Colons inside brackets belong to an IPv6 address: "[::1]:8080" splits into "[::1]" and 8080.
    if (authority[i] == '[') in_brackets = true;
    if (authority[i] == ']') in_brackets = false;
    if (authority[i] == ':' && !in_brackets) colon = i;
  }
  HostAndPort out{authority.substr(0, colon), std::nullopt};
  if (colon == std::string_view::npos) return out;
  const std::string_view digits = authority.substr(colon + 1);
  uint32_t port = 0;
  for (char c : digits) {
    if (!is_digit(c)) return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
    // Testing after each digit keeps a long run of digits from wrapping around to a valid port.
    if (port > 65535) return std::nullopt;
  }
  // An empty port, as in "host:", is accepted and leaves `port` unset.
  if (!digits.empty()) out.port = static_cast<uint16_t>(port);
  return out;
}

std::optional<UrlHost> parse_special_url_host(std::string_view host_text) {
  if (host_text.empty()) return std::nullopt;
  if (host_text.front() == '[') {
    auto address = parse_ipv6(host_text);
    if (!address) return std::nullopt;
    return UrlHost{UrlHostKind::kIpv6, {}, std::move(*address)};
  }
  std::string host = percent_decode(host_text);
  for (char& c : host) c = to_lower(c);
  if (needs_idna(host)) {
    // Percent-decoding can produce any bytes, while domain_to_ascii expects well-formed UTF-8.
    auto ascii = domain_to_ascii(to_valid_utf8(host));
    if (!ascii) return std::nullopt;
    host = std::move(*ascii);
  }
  for (char c : host) {
    if (is_forbidden_domain_byte(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // Tested only after the conversion, because that maps full-width digits to ASCII ones: a host
  // written "１２７.1" is by now "127.1" and must be read as an address.
  if (ends_in_number(host)) {
    auto address = parse_ipv4(host);
    if (!address) return std::nullopt;
    return UrlHost{UrlHostKind::kIpv4, {}, dotted_decimal(*address)};
  }
  return UrlHost{UrlHostKind::kDomain, host, host};
}

std::optional<std::string> serialise_special_url_host(std::string_view host_text) {
  auto host = parse_special_url_host(host_text);
  if (!host) return std::nullopt;
  return std::move(host->serialised);
}

}  // namespace qorvex
