/*
 * Turns the front end's request argument into the HttpRequestSpec that the client sends, in two
 * steps. decode_proxy_request checks only shapes and types and copies the fields out;
 * build_proxy_request then checks what they contain and normalizes method and header names. Both
 * stop at the first failure, so the order of the steps decides which error the caller sees. The
 * header check depends on the method and URL already being in the request, because it counts the
 * request line towards the head limit.
 */
#include "core/http/proxy_request.h"

#include "base/ascii_case.h"
#include "base/base64.h"
#include "base/error_codes.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace qorvex {
namespace {

// Taking the byte as unsigned keeps bytes from 0x80 positive; they match neither the ranges nor
// the list, so a token is pure ASCII.
bool is_token_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(c); });
}

// Any byte but DEL and the control bytes other than tab; bytes from 0x80 pass.
bool is_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c != 0x7f);
  });
}

// What the request line can take of the head: the method, the whole URL (more than the
// path that is sent) and the protocol.
std::size_t request_line_bytes(const HttpRequestSpec& request) {
  // With method "GET" and a 20-byte URL this gives 3 + 1 + 20 + 11 = 35 bytes.
  return request.method.size() + 1 + request.url.href.size() + std::string_view(" HTTP/1.1\r\n").size();
}

// The pairs as sent: names in lower case, only the last pair of each name, in the order of
// those last pairs. Linear in the number of pairs. "INVALID_HEADER" for a bad name or
// value, and for a head that would pass kMaxRequestHeadBytes.
Result<HttpHeaders> checked_headers(const std::vector<std::pair<std::string, std::string>>& pairs,
                                    std::size_t line_bytes) {
  std::vector<std::string> names;
  names.reserve(pairs.size());
  for (const auto& [name, value] : pairs) {
    // Every pair is checked, including those that a later pair of the same name replaces, so a bad
    // duplicate still fails the request. CR and LF are control bytes, so no value can start a
    // header line of its own.
    if (!is_token(name) || !is_header_value(value)) return make_error(error_code::kInvalidHeader);
    names.push_back(ascii_lower(name));
  }
  std::vector<bool> last(pairs.size(), false);
  std::unordered_set<std::string_view> seen;
  // Walking backwards, the first insertion of a name is its last pair. For A:1, B:2, a:3 the flags
  // become false, true, true, and the result is b:2, a:3. The test comes before the decrement, so
  // an empty list never wraps the unsigned index.
  for (std::size_t i = pairs.size(); i-- > 0;) last[i] = seen.insert(names[i]).second;
  // The set's views point into the strings of `names`, which are moved out below, so they must go
  // first.
  seen.clear();
  std::size_t head_bytes = line_bytes + 2;  // the empty line that ends the head
  HttpHeaders out;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    if (!last[i]) continue;
    head_bytes += names[i].size() + 2 + pairs[i].second.size() + 2;
    if (head_bytes > kMaxRequestHeadBytes) return make_error(error_code::kInvalidHeader);
    out.emplace_back(std::move(names[i]), pairs[i].second);
  }
  return out;
}

Result<std::vector<std::pair<std::string, std::string>>> decode_headers(const ArgReader& args, std::string_view key,
                                                                         const Json* headers) {
  std::vector<std::pair<std::string, std::string>> out;
  // An absent member and an explicit null both mean no headers.
  if (headers == nullptr || headers->is_null()) return out;
  auto type_error = [&](const Json& found, std::string_view expected) {
    return args.invalid(key, "invalid type: " + describe_json(found) + ", expected " + std::string(expected));
  };
  if (!headers->is_array()) return type_error(*headers, "a sequence");
  for (const auto& pair : *headers) {
    if (!pair.is_array()) return type_error(pair, "a tuple of size 2");
    // The length is tested before the element types, and both before the pair is read by index
    // below.
    if (pair.size() != 2) {
      return args.invalid(key, "invalid length " + std::to_string(pair.size()) + ", expected a tuple of size 2");
    }
    for (const auto& part : pair) {
      if (!part.is_string()) return type_error(part, "a string");
    }
    out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return out;
}

}  // namespace

// Fields are decoded in a fixed order, so with several bad members the earliest in the order
// method, url, headers, body, bodyBase64, timeoutMs is reported.
Result<ProxyRequestArgs> decode_proxy_request(const ArgReader& args, std::string_view key) {
  auto record = args.record(key);
  if (!record) return record.error_value();
  RecordReader fields(args, key, *record);
  ProxyRequestArgs out;
  auto method = fields.text("method");
  if (!method) return method.error_value();
  out.method = std::move(*method);
  auto url = fields.text("url");
  if (!url) return url.error_value();
  out.url = std::move(*url);
  auto headers = decode_headers(args, key, fields.find("headers"));
  if (!headers) return headers.error_value();
  out.headers = std::move(*headers);
  auto body = fields.optional_text("body");
  if (!body) return body.error_value();
  out.body = std::move(*body);
  auto body_base64 = fields.optional_text("bodyBase64");
  if (!body_base64) return body_base64.error_value();
  out.body_base64 = std::move(*body_base64);
  auto timeout = fields.optional_unsigned("timeoutMs");
  if (!timeout) return timeout.error_value();
  out.timeout_ms = *timeout;
  return out;
}

std::chrono::milliseconds proxy_timeout(std::optional<uint64_t> timeout_ms) {
  if (!timeout_ms) return kProxyDefaultTimeout;
  const auto shortest = static_cast<uint64_t>(kProxyShortestTimeout.count());
  const auto longest = static_cast<uint64_t>(kProxyLongestTimeout.count());
  // Clamping happens on the unsigned 64-bit value, before it becomes a duration, so even the
  // largest input ends as 120000 ms instead of turning negative. 500 becomes 1000, and 0 does too.
  return std::chrono::milliseconds(std::clamp(*timeout_ms, shortest, longest));
}

Result<HttpRequestSpec> build_proxy_request(const ProxyRequestArgs& args) {
  HttpRequestSpec request;
  auto url = parse_https_url(args.url);
  if (!url) return url.error_value();
  request.url = std::move(*url);

  // The size is tested first, so an overlong method is refused before it is copied and
  // upper-cased.
  if (args.method.size() > kMaxMethodBytes) return make_error(error_code::kInvalidMethod);
  request.method = ascii_upper(args.method);
  // is_token rejects empty text, so this also catches a missing method name.
  if (!is_token(request.method)) return make_error(error_code::kInvalidMethod);

  auto headers = checked_headers(args.headers, request_line_bytes(request));
  if (!headers) return headers.error_value();
  request.headers = std::move(*headers);

  request.total_timeout = proxy_timeout(args.timeout_ms);

  // Presence decides, not content: an empty `body` is still sent as the body, and `bodyBase64` is
  // then not even decoded.
  if (args.body) {
    request.body = *args.body;
  } else if (args.body_base64) {
    auto bytes = base64_decode_strict(*args.body_base64);
    if (!bytes) return make_error(error_code::kInvalidBody);
    request.body = std::move(*bytes);
  }
  return request;
}

}  // namespace qorvex
