// The command error for a request that the transport could not complete.
#pragma once

#include <curl/curl.h>

#include <string>

namespace qorvex {

// A failed transfer as the transport reports it.
struct TransportError {
  CURLcode code = CURLE_OK;
  long os_errno = 0;        // the system error behind the failure, 0 when none
  std::string description;  // one line: the stage that failed, the URL and the reason
};

// "NETWORK: timeout" when the failure is a time-out of any kind (the connect time-out,
// the request's total time-out, or a system-level time-out such as unanswered keep-alive
// probes); otherwise "NETWORK: connect" when no connection could be established (name
// resolution, TCP, proxy tunnel, TLS handshake or certificate check); otherwise
// "NETWORK: " and the description, in which every URL loses its query, fragment and
// user information (they can carry tokens). The time-out test comes first, so a
// handshake that runs out of time reads as a time-out.
std::string network_error_text(const TransportError& error);

}  // namespace qorvex
