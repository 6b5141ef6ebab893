// The http_request command: one HTTPS request of the front end sent with the shared
// client, answered with the status, the headers and the body as text.
#pragma once

#include "core/http/http_client.h"
#include "core/http/proxy_request.h"
#include "base/result.h"

#include <cstdint>

namespace qorvex {

inline constexpr uint64_t kProxyMaxBodyBytes = 16u * 1024 * 1024;  // inclusive

// The response headers as the page sees them: names in lower case, the last value of a
// repeated name, and no header whose value holds a byte outside 0x20..0x7E but tab.
Json proxy_response_headers(const HttpHeaders& headers);

// Checks and sends the request (build_proxy_request first: a refused request never
// reaches the network) and answers {status, headers, body}. Every HTTP status is a
// result; transport failures are "NETWORK: ..."; a body over 16 MiB is
// "RESPONSE_TOO_LARGE"; the body is UTF-8 with each invalid sequence replaced. Holds no
// lock: any number may run at once.
CommandResult http_request(HttpClient& client, const ProxyRequestArgs& args);

}  // namespace qorvex
