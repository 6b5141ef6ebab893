// The first steps of reading a URL whose scheme is special (http, https, ws, wss, ftp) the
// way a browser's URL parser reads it (the WHATWG URL standard): the text browsers drop,
// the scheme, the authority, and the host, domains outside ASCII included (Unicode IDNA
// processing through ICU).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// `text` without what browsers drop before reading a URL: C0 controls and blanks at either
// end, tabs and line breaks anywhere.
std::string clean_url_text(std::string_view text);

// An absolute URL cut into its scheme, its authority and what follows. The views point
// into the text that was split.
struct SpecialUrlParts {
  std::string scheme;          // in lower case
  std::string_view authority;  // with any user information, not yet checked
  std::string_view rest;       // path, query and fragment: empty or from a "/", "\", "?" or "#"
};

// Splits `text` (already cleaned with clean_url_text) as a URL with a special scheme: the
// scheme is matched without case, any run of slashes and backslashes may follow it, and
// the authority ends at the next slash, backslash, "?" or "#". Nothing when the text does
// not begin with a scheme (a letter, then letters, digits, "+", "-" or ".", then ":").
std::optional<SpecialUrlParts> split_special_url(std::string_view text);

struct HostAndPort {
  std::string_view host;        // not yet parsed: see parse_special_url_host
  std::optional<uint16_t> port;  // nothing when the authority names none
};

// Splits an authority with its user information already removed at the first ":" outside
// brackets. Nothing when a port is given that is not a number up to 65535; an empty port
// ("example.com:") counts as none.
std::optional<HostAndPort> split_host_and_port(std::string_view authority);

enum class UrlHostKind {
  kDomain,  // a domain in its final ASCII form: lower case, Punycode for labels outside ASCII
  kIpv4,
  kIpv6,
};

struct UrlHost {
  UrlHostKind kind = UrlHostKind::kDomain;
  std::string domain;  // kDomain: the host. Empty for addresses.
  // The host as a URL carries it: the domain, the IPv4 address in dotted decimal, the IPv6
  // address in brackets in its shortest form.
  std::string serialised;
};

// Parses the host part of a URL whose scheme is special: a bracketed IPv6 address (checked
// with the system's parser), a dotted IPv4 address in any of the forms browsers accept
// ("127.1", "0x7f.0.0.1"), or a domain: percent-decoded, lower-cased and, when it holds
// characters outside ASCII or a Punycode ("xn--") label, mapped and validated the way
// browsers do (non-transitional Unicode IDNA, so "BÜCHER.example" becomes
// "xn--bcher-kva.example" and full-width dots separate labels); then checked for the code
// points a domain may not hold. A domain whose last label is a number after this is read
// as an IPv4 address. Nothing when it is none of them: a label IDNA refuses (invalid
// Punycode, a disallowed code point, ill-formed UTF-8), a forbidden code point, or a
// malformed address.
std::optional<UrlHost> parse_special_url_host(std::string_view host_text);

// The host as a URL that leaves the program carries it (UrlHost::serialised); nothing when
// parse_special_url_host refuses it.
std::optional<std::string> serialise_special_url_host(std::string_view host_text);

}  // namespace qorvex
