#include "core/http/network_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qorvex {
namespace {

TEST(NetworkErrorText, ClassifiesTransportFailures) {
  const struct {
    CURLcode code;
    long os_errno;
    const char* expected;
  } kCases[] = {
      {CURLE_OPERATION_TIMEDOUT, 0, "NETWORK: timeout"},
      // A connection attempt that runs out of time is a time-out, not a connect failure.
      {CURLE_COULDNT_CONNECT, ETIMEDOUT, "NETWORK: timeout"},
      // Keep-alive probes that go unanswered end a read with a system time-out.
      {CURLE_RECV_ERROR, ETIMEDOUT, "NETWORK: timeout"},
      {CURLE_COULDNT_RESOLVE_HOST, 0, "NETWORK: connect"},
      {CURLE_COULDNT_RESOLVE_PROXY, 0, "NETWORK: connect"},
      {CURLE_COULDNT_CONNECT, ECONNREFUSED, "NETWORK: connect"},
      {CURLE_PROXY, 0, "NETWORK: connect"},
      {CURLE_SSL_CONNECT_ERROR, 0, "NETWORK: connect"},
      {CURLE_PEER_FAILED_VERIFICATION, 0, "NETWORK: connect"},
      {CURLE_TOO_MANY_REDIRECTS, 0, "NETWORK: what happened"},
      {CURLE_UNSUPPORTED_PROTOCOL, 0, "NETWORK: what happened"},
      {CURLE_RECV_ERROR, ECONNRESET, "NETWORK: what happened"},
      {CURLE_PARTIAL_FILE, 0, "NETWORK: what happened"},
  };
  for (const auto& c : kCases) {
    TransportError error{c.code, c.os_errno, "what happened"};
    EXPECT_EQ(network_error_text(error), c.expected) << curl_easy_strerror(c.code);
  }
}

}  // namespace
}  // namespace qorvex
