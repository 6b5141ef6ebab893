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
    if (is_plain_header_value(value)) out[ascii_lower(name)] = value;
  }
  return out;
}

CommandResult http_request(HttpClient& client, const ProxyRequestArgs& args) {
  auto request = build_proxy_request(args);
  if (!request) return request.error_value();
  request->max_body_bytes = kProxyMaxBodyBytes;
  auto response = client.perform(*request);
  if (!response) return response.error_value();
  if (response->body_end == BodyEnd::kOverLimit) return make_error(error_code::kResponseTooLarge);
  Json result = Json::object();
  result["status"] = response->head.status;
  result["headers"] = proxy_response_headers(response->head.headers);
  result["body"] = to_valid_utf8(response->body);
  return result;
}

}  // namespace qorvex
