// The front end's HTTPS requests (the http_request command): the argument record and the
// checks it must pass before anything goes on the network.
#pragma once

#include "core/dispatch/args.h"
#include "core/http/http_client.h"
#include "base/result.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qorvex {

inline constexpr std::chrono::milliseconds kProxyDefaultTimeout{20000};
inline constexpr std::chrono::milliseconds kProxyShortestTimeout{1000};
inline constexpr std::chrono::milliseconds kProxyLongestTimeout{120000};

// The longest method accepted: every method in use is a short word.
inline constexpr std::size_t kMaxMethodBytes = 64;

// The longest request head accepted: the request line (counted with the whole URL) and
// the header lines. The transport refuses a head and small body over 1 MiB as if it were
// out of memory; this leaves room for its own header lines and a body sent with the head.
inline constexpr std::size_t kMaxRequestHeadBytes = 896 * 1024;

// The `request` argument as decoded, before any check.
struct ProxyRequestArgs {
  std::string method;
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  std::optional<std::string> body_base64;
  std::optional<uint64_t> timeout_ms;
};

// Decodes the record under `key`: `method` and `url` texts, optional `headers` (a list of
// [name, value] text pairs), `body`, `bodyBase64`, `timeoutMs`. Errors are the
// dispatcher's argument errors; unknown members are ignored.
Result<ProxyRequestArgs> decode_proxy_request(const ArgReader& args, std::string_view key);

// Absent: 20 s; otherwise clamped to 1..120 s.
std::chrono::milliseconds proxy_timeout(std::optional<uint64_t> timeout_ms);

// Checks the request in this order and builds it; the first failure is the answer:
// "INVALID_URL" / "INSECURE_URL" (a URL over kMaxUrlBytes is invalid), "INVALID_METHOD"
// (upper-cased, then an HTTP token of at most kMaxMethodBytes),
// "INVALID_HEADER" (names sent in lower case, the last of one name wins; also a head over
// kMaxRequestHeadBytes), then the
// time-out, then the body ("INVALID_BODY" for bad base64, checked only without `body`).
Result<HttpRequestSpec> build_proxy_request(const ProxyRequestArgs& args);

}  // namespace qorvex
