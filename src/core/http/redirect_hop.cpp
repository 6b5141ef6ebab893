/*
 * Derives the next request of a redirect chain from the previous one. next_hop copies the hop,
 * strips what the status and the new origin no longer allow, and puts in the target. As each hop
 * is built from the one before, a header removed once cannot return.
 */
#include "core/http/redirect_hop.h"

#include <algorithm>

namespace qorvex {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool starts_with_name(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && same_header_name(name.substr(0, prefix.size()), prefix);
}

// The headers that describe a request body; they go when the body goes.
bool is_body_header(std::string_view name) {
  for (std::string_view body_header :
       {"Content-Type", "Content-Length", "Content-Encoding", "Content-Language", "Content-Location"}) {
    if (same_header_name(name, body_header)) return true;
  }
  return false;
}

bool becomes_get(int status, const std::string& method) {
  // HEAD stays HEAD, so a 303 does not make a request without a response body fetch one.
  if (status == 303) return method != "GET" && method != "HEAD";
  if (status == 301 || status == 302) return method == "POST";
  return false;
}

}  // namespace

bool same_header_name(std::string_view a, std::string_view b) {
  // The ranges must also have equal length, so a mere prefix does not match.
  return std::ranges::equal(a, b, [](char x, char y) { return lower(x) == lower(y); });
}

bool is_credential_header(std::string_view name) {
  return same_header_name(name, "Authorization") || same_header_name(name, "Proxy-Authorization") ||
         same_header_name(name, "Cookie") || starts_with_name(name, "x-qorvex-");
}

bool same_origin(const HttpsUrl& a, const HttpsUrl& b) { return a.host == b.host && a.port == b.port; }

RedirectHop next_hop(const RedirectHop& from, int status, HttpsUrl target) {
  RedirectHop next = from;
  if (becomes_get(status, from.method)) {
    next.method = "GET";
    next.body.reset();
    std::erase_if(next.headers, [](const auto& header) { return is_body_header(header.first); });
  }
  // The comparison needs the old URL and the intact target, so it runs before the target is moved
  // into the new hop.
  if (!same_origin(from.url, target)) {
    std::erase_if(next.headers, [](const auto& header) { return is_credential_header(header.first); });
  }
  next.url = std::move(target);
  return next;
}

}  // namespace qorvex
