#include "core/http/http_commands.h"

#include "core/http/http_proxy.h"

namespace qorvex {

void register_http_commands(Dispatcher& d, HttpClient& client) {
  d.add({"http_request", RunOn::Http, [&client](const ArgReader& a, const CallContext&) -> CommandResult {
           auto request = decode_proxy_request(a, "request");
           if (!request) return request.error_value();
           return http_request(client, *request);
         }});
}

}  // namespace qorvex
