// How a followed redirect changes the request sent next. The client follows redirects
// itself so that it decides which headers travel on: the transport's own following
// keeps every header the caller set, including proofs and keys, when the chain moves to
// another host.
#pragma once

#include "core/http/http_client.h"
#include "core/http/https_url.h"

#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

// One request of a redirect chain.
struct RedirectHop {
  std::string method;
  HttpsUrl url;
  HttpHeaders headers;
  std::optional<std::string> body;
};

// Header names compare in any letter case.
bool same_header_name(std::string_view a, std::string_view b);

// Headers that carry the caller's credentials or the program's proofs and keys:
// "Authorization", "Proxy-Authorization", "Cookie" and every "x-qorvex-..." header.
bool is_credential_header(std::string_view name);

// Same scheme (always https), host and port.
bool same_origin(const HttpsUrl& a, const HttpsUrl& b);

// The request that follows `from` after a redirect with `status` to `target`:
// - 303 turns every method but GET and HEAD into a GET; 301 and 302 do so for POST only;
//   other statuses keep the method and body. A request that becomes a GET loses its
//   body and the headers that describe it (Content-Type and the like).
// - Moving to another origin drops the credential headers. They stay dropped for the
//   rest of the chain, even when it comes back to the first origin.
RedirectHop next_hop(const RedirectHop& from, int status, HttpsUrl target);

}  // namespace qorvex
