/*
 * Turns front-end arguments into a bounded request and the client's response into a JSON result or
 * an error. Both entry points share proxy_spec before the transfer and proxy_result after it; they
 * differ in whether the caller waits and in which thread builds the answer.
 */
#include "core/http/http_proxy.h"

#include "base/ascii_case.h"
#include "base/error_codes.h"
#include "base/utf8.h"

#include <algorithm>

namespace qorvex {
namespace {

bool is_plain_header_value(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c == '\t' || (c >= 0x20 && c <= 0x7e);
  });
}

}  // namespace

Json proxy_response_headers(const HttpHeaders& headers) {
  Json out = Json::object();
  for (const auto& [name, value] : headers) {
    // A repeated header overwrites the earlier value only if the later one passes the check: "X-A:
    // 1" followed by an X-A with a non-ASCII value leaves "1".
    if (is_plain_header_value(value)) out[ascii_lower(name)] = value;
  }
  return out;
}

namespace {

CommandResult proxy_result(Result<HttpResponse> response) {
  if (!response) return response.error_value();
  if (response->body_end == BodyEnd::kOverLimit) return make_error(error_code::kResponseTooLarge);
  Json result = Json::object();
  result["status"] = response->head.status;
  result["headers"] = proxy_response_headers(response->head.headers);
  result["body"] = to_valid_utf8(response->body);
  return result;
}

// The request as sent, its time-out counted from `received`: what is left of it now, or
// "NETWORK: timeout" when nothing is.
Result<HttpRequestSpec> proxy_spec(const ProxyRequestArgs& args, std::chrono::steady_clock::time_point received) {
  auto request = build_proxy_request(args);
  if (!request) return request.error_value();
  request->max_body_bytes = kProxyMaxBodyBytes;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - received);
  // Equality counts as expired, since a remainder of 0 would mean no limit to libcurl. With 30000
  // ms allowed and 400 spent, 29600 remain.
  if (spent >= *request->total_timeout) return make_error(error_code::kNetwork, "timeout");
  *request->total_timeout -= spent;
  return request;
}

}  // namespace

void start_http_request(HttpClient& client, const ProxyRequestArgs& args,
                        std::chrono::steady_clock::time_point received, TaskPool& finish_on, Responder done) {
  auto request = proxy_spec(args, received);
  if (!request) {
    done(request.error_value());
    return;
  }
  // The pool is captured by reference and must outlive the transfer. The response and responder
  // are moved on into the posted task, which keeps the JSON and UTF-8 work off the transfer
  // thread.
  client.start(std::move(*request), [&finish_on, done = std::move(done)](Result<HttpResponse> response) mutable {
    finish_on.post([response = std::move(response), done = std::move(done)]() mutable {
      done(proxy_result(std::move(response)));
    });
  });
}

CommandResult http_request(HttpClient& client, const ProxyRequestArgs& args) {
  auto request = proxy_spec(args, std::chrono::steady_clock::now());
  if (!request) return request.error_value();
  return proxy_result(client.perform(std::move(*request)));
}

}  // namespace qorvex
