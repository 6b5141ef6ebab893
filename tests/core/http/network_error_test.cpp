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

TEST(NetworkErrorText, NamesURLsWithoutQueryFragmentOrCredentials) {
  const struct {
    const char* description;
    const char* expected;
  } kCases[] = {
      {"error following a redirect for url (https://api.example.com/v1/files?token=s3cret&x=1): Maximum (4) "
       "redirects followed",
       "NETWORK: error following a redirect for url (https://api.example.com/v1/files): Maximum (4) redirects "
       "followed"},
      {"error sending the request for url (https://api.example.com/a#access_token=s3cret): boom",
       "NETWORK: error sending the request for url (https://api.example.com/a): boom"},
      {"error sending the request for url (https://api.example.com?key=s3cret): boom",
       "NETWORK: error sending the request for url (https://api.example.com): boom"},
      {"error sending the request for url (https://user:s3cret@api.example.com:8443/p?q=1): boom",
       "NETWORK: error sending the request for url (https://api.example.com:8443/p): boom"},
      // A query holding brackets and a nested URL goes whole; the closing bracket stays.
      {"for url (https://h.example/p?a=(s3cret)&next=https://x.example/?k=s3cret): reason",
       "NETWORK: for url (https://h.example/p): reason"},
      {"redirect to a URL that is not https refused: http://h.example/x?sig=s3cret.",
       "NETWORK: redirect to a URL that is not https refused: http://h.example/x."},
      {"two: https://a.example/1?s3cret and 'wss://b.example/2#s3cret' end",
       "NETWORK: two: https://a.example/1 and 'wss://b.example/2' end"},
      // Text without URLs, and URLs without secrets, stay as they are.
      {"error reading the response body for url (https://h.example/path/file.bin): Failure when receiving data",
       "NETWORK: error reading the response body for url (https://h.example/path/file.bin): Failure when "
       "receiving data"},
      {"Could not resolve host: h.example?; a ://dangling separator?x",
       "NETWORK: Could not resolve host: h.example?; a ://dangling separator?x"},
      {"https://[::1]:8443/p?x=s3cret", "NETWORK: https://[::1]:8443/p"},
  };
  for (const auto& c : kCases) {
    TransportError error{CURLE_RECV_ERROR, 0, c.description};
    EXPECT_EQ(network_error_text(error), c.expected) << c.description;
  }
}

}  // namespace
}  // namespace qorvex
