// The http_request command: one HTTPS request of the front end sent with the shared
// client, answered with the status, the headers and the body as text.
#pragma once

#include "core/dispatch/dispatcher.h"
#include "core/http/http_client.h"
#include "core/http/proxy_request.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>

namespace qorvex {

inline constexpr uint64_t kProxyMaxBodyBytes = 16u * 1024 * 1024;  // inclusive

// The response headers as the page sees them: names in lower case, the last value of a
// repeated name, and no header whose value holds a byte outside 0x20..0x7E but tab.
Json proxy_response_headers(const HttpHeaders& headers);

// Checks the request (build_proxy_request first: a refused request never reaches the
// network, and is answered at once on the calling thread) and starts it on the client,
// which answers {status, headers, body} later: every HTTP status is a result; transport
// failures are "NETWORK: ..."; a body over 16 MiB is "RESPONSE_TOO_LARGE"; the body is
// UTF-8 with each invalid sequence replaced. The time-out counts from `received`, so time
// spent before the start is part of it. The answer is made on `finish_on`, not on the
// client's transfer thread. Holds no lock: any number may run at once.
void start_http_request(HttpClient& client, const ProxyRequestArgs& args,
                        std::chrono::steady_clock::time_point received, TaskPool& finish_on, Responder done);

// The same, waiting for the answer (the answer is made on the transfer thread).
CommandResult http_request(HttpClient& client, const ProxyRequestArgs& args);

}  // namespace qorvex
