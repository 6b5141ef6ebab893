// The URL rule of every outgoing request: only absolute https URLs leave the program.
#pragma once

#include "base/result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex {

// An absolute https URL in its normalised form (scheme and host in lower case, the
// default port dropped, characters that may not appear in a URL percent-encoded).
struct HttpsUrl {
  std::string href;  // the whole URL as it is sent
  std::string host;  // domain in lower case, dotted IPv4, or bracketed IPv6
  uint16_t port = 443;
  std::string path_and_query;  // from the first "/" up to, not including, any fragment
};

// The longest URL text read at all: far beyond any address the program's own requests
// use, and short enough that a hostile one costs nothing to refuse.
inline constexpr std::size_t kMaxUrlBytes = 64 * 1024;

// Reads `text` the way a browser reads an absolute URL: blanks and control characters at
// either end and tabs and line breaks inside are dropped, the scheme and host are
// lower-cased, backslashes count as slashes. "INVALID_URL" when the text is no absolute
// URL (empty, no scheme, a bad host or port) or is longer than kMaxUrlBytes; "INSECURE_URL" when it is one whose scheme
// is not https. Hosts outside ASCII are kept as written and left to the transport.
Result<HttpsUrl> parse_https_url(std::string_view text);

}  // namespace qorvex
