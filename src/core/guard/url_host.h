// The scheme and host of a web address, read the way a browser's URL parser reads them
// (the WHATWG URL standard), for deciding which site an address belongs to.
#pragma once

#include "base/special_url.h"

#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

struct HttpUrlHost {
  std::string scheme;  // "http" or "https"
  UrlHost host;
};

// Reads `text` as an absolute URL: C0 controls and blanks at either end and tabs and line
// breaks inside are dropped, the scheme is matched without case, any run of slashes and
// backslashes may follow it, user information up to the last "@" is passed over, and a
// port must be a number up to 65535. Nothing when the text is no absolute URL or its
// scheme is neither http nor https.
std::optional<HttpUrlHost> parse_http_url_host(std::string_view text);

}  // namespace qorvex
