// The scheme and host of a web address, read the way a browser's URL parser reads them
// (the WHATWG URL standard), for deciding which site an address belongs to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

enum class UrlHostKind {
  kDomain,  // an ASCII domain in its final form (lower case)
  // A domain with characters outside ASCII, or with a Punycode ("xn--") label. Its final
  // form needs Unicode IDNA mapping and validation, which this parser does not do, so
  // callers must not take it for any particular site.
  kInternationalDomain,
  kIpv4,
  kIpv6,
};

struct UrlHost {
  UrlHostKind kind = UrlHostKind::kDomain;
  // kDomain: the host. kInternationalDomain: the host after percent-decoding, as UTF-8
  // (ill-formed bytes replaced). Empty for addresses.
  std::string domain;
};

struct HttpUrlHost {
  std::string scheme;  // "http" or "https"
  UrlHost host;
};

// Parses the host part of a URL whose scheme is special (http, https, ...): a bracketed
// IPv6 address (checked with the system's parser), a dotted IPv4 address in any of the
// forms browsers accept ("127.1", "0x7f.0.0.1"), or a domain, percent-decoded, lower-cased
// and checked for the code points a domain may not hold. Nothing when it is none of them.
std::optional<UrlHost> parse_special_url_host(std::string_view host_text);

// Reads `text` as an absolute URL: C0 controls and blanks at either end and tabs and line
// breaks inside are dropped, the scheme is matched without case, any run of slashes and
// backslashes may follow it, user information up to the last "@" is passed over, and a
// port must be a number up to 65535. Nothing when the text is no absolute URL or its
// scheme is neither http nor https.
std::optional<HttpUrlHost> parse_http_url_host(std::string_view text);

}  // namespace qorvex
