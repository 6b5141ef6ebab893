/*
 * Registers a deferred command that answers at once when its argument fails to decode, and
 * otherwise moves the responder into start_http_request, which finishes on the same pool the
 * command is registered for.
 */
#include "core/http/http_commands.h"

#include "core/http/http_proxy.h"

namespace qorvex {

void register_http_commands(Dispatcher& d, HttpClient& client) {
  CommandEntry entry{"http_request", RunOn::Http};
  entry.later = [&client, &pool = d.pool_for(RunOn::Http)](const ArgReader& a, const CallContext& call,
                                                          Responder respond) {
    auto request = decode_proxy_request(a, "request");
    if (!request) return respond(request.error_value());
    start_http_request(client, *request, call.received, pool, std::move(respond));
  };
  d.add(std::move(entry));
}

}  // namespace qorvex
