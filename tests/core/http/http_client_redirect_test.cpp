/*
 * Follows redirects through real TLS test servers and inspects what each hop received: which
 * headers travelled on, which method and body were sent, and which connection carried the request.
 * The servers record requests in order across a whole test, so the cases either remember a
 * starting count or look at the last entries. The closing test covers redirects that are refused
 * and the text the caller gets for them.
 */
#include "http_client_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qorvex {
namespace {

using http_test::answer;
using http_test::HttpClientTest;
using http_test::starts_with;
using testing::TestRequest;
using testing::TlsTestServer;

// What a caller sends with a request that gets redirected: credentials and the
// program's proofs and keys, and headers that may travel anywhere.
const HttpHeaders kCallerHeaders = {
    {"Authorization", "Bearer secret"},  {"Cookie", "session=1"},        {"Proxy-Authorization", "Basic c2VjcmV0"},
    {"X-Qorvex-Proof", "proof"},         {"x-qorvex-timestamp", "1700"}, {"X-QORVEX-KEY", "key"},
    {"X-Qorvex", "not one of ours"},     {"X-Other", "kept"},            {"Accept", "application/json"},
};
// Holds the names from kCallerHeaders that must not leave the first origin. "X-Qorvex" is absent
// because it lacks the dash of the other X-Qorvex- names and may travel. The array's size is also
// the number of credentials expected at the end of a same-origin chain.
const char* const kCredentialNames[] = {"Authorization",  "Cookie",             "Proxy-Authorization",
                                        "X-Qorvex-Proof", "x-qorvex-timestamp", "X-QORVEX-KEY"};

std::vector<std::string> credentials_in(const TestRequest& request) {
  std::vector<std::string> found;
  for (const char* name : kCredentialNames) {
    if (request.has_header(name)) found.emplace_back(name);
  }
  return found;
}

// Each case sends the full header set down a redirect chain, then checks two things: no request
// under another Host carried a credential, and the last request carried all of them or none.
TEST_F(HttpClientTest, CredentialHeadersStayWithTheFirstOrigin) {
  // The handler refers to the server being constructed. That works because it asks for the port
  // only when a request arrives, after construction is done.
  TlsTestServer other{certificates_, [&](const TestRequest& r) { return answer(r, other.port()); }};
  const std::string here = "127.0.0.1:" + std::to_string(server_.port());
  // Reaches the same listener under another name, so only the host part of the origin differs and
  // the request still shows up in server_.requests().
  const std::string same_port_other_host = "https://localhost:" + std::to_string(server_.port());
  const struct {
    const char* name;
    std::string first_url;
    // False for "out and back" as well: credentials dropped on the way to the other server must
    // not return when the chain comes back to the first.
    bool credentials_reach_the_end;
  } kCases[] = {
      {"same origin", server_.url("/redirect/302?to=/echo"), true},
      {"same origin, absolute", server_.url("/redirect/307?to=" + server_.url("/echo")), true},
      {"same origin, two hops", server_.url("/hop/2"), true},
      {"other port", server_.url("/redirect/302?to=" + other.url("/echo")), false},
      {"other port, 308", server_.url("/redirect/308?to=" + other.url("/echo")), false},
      {"other host", server_.url("/redirect/301?to=" + same_port_other_host + "/echo"), false},
      {"out and back", server_.url("/redirect/302?to=" + other.url("/redirect/302?to=" + server_.url("/echo"))), false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto request = get(c.first_url);
    request.headers = kCallerHeaders;
    // Both servers keep the requests of earlier cases, so these counts mark where this case
    // begins.
    const std::size_t before_here = server_.requests().size();
    const std::size_t before_other = other.requests().size();
    auto response = client_->perform(request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->head.status, 200);

    std::vector<TestRequest> sent;
    const auto at_here = server_.requests();
    const auto at_other = other.requests();
    // The list is grouped by server, not by time: for "out and back" the final /echo comes before
    // the other server's hop. The last request is therefore looked up by its target below.
    sent.insert(sent.end(), at_here.begin() + static_cast<std::ptrdiff_t>(before_here), at_here.end());
    sent.insert(sent.end(), at_other.begin() + static_cast<std::ptrdiff_t>(before_other), at_other.end());
    ASSERT_GE(sent.size(), 2u);
    for (const TestRequest& request : sent) {
      SCOPED_TRACE(request.header("Host") + request.target);
      EXPECT_EQ(request.header("X-Other"), "kept");
      EXPECT_EQ(request.header("X-Qorvex"), "not one of ours");
      EXPECT_EQ(request.header("Accept"), "application/json");
      // Requests back at the first origin are left to the check on the final one.
      if (request.header("Host") != here) {
        EXPECT_EQ(credentials_in(request), std::vector<std::string>{});
      }
    }
    // Targets are compared whole, so "/redirect/302?to=/echo" does not pass for the final "/echo".
    const auto last = std::find_if(sent.begin(), sent.end(),
                                   [](const TestRequest& r) { return r.target == "/echo" || r.target == "/hop/0"; });
    ASSERT_NE(last, sent.end());
    EXPECT_EQ(credentials_in(*last).size(), c.credentials_reach_the_end ? std::size(kCredentialNames) : 0u);
    EXPECT_EQ(last->header("Authorization"), c.credentials_reach_the_end ? "Bearer secret" : "");
  }
}

// After 301 or 302 a POST turns into a GET without its body, while a PATCH goes on unchanged. 303
// turns PUT into GET too but leaves HEAD alone, and 307 and 308 keep both method and body.
TEST_F(HttpClientTest, ARedirectChangesMethodAndBodyTheUsualWay) {
  const struct {
    int status;
    const char* method;
    const char* sent_on;
    bool body_sent_on;
  } kCases[] = {
      {301, "POST", "GET", false},  {302, "POST", "GET", false},  {303, "POST", "GET", false},
      {303, "PUT", "GET", false},   {302, "PATCH", "PATCH", true}, {307, "POST", "POST", true},
      {308, "PUT", "PUT", true},    {303, "HEAD", "HEAD", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.method);
    auto request = get(server_.url("/redirect/" + std::to_string(c.status) + "?to=/echo"));
    request.method = c.method;
    request.headers = {{"X-Other", "kept"}};
    if (std::string_view(c.method) != "HEAD") {
      request.body = "payload";
      request.headers.emplace_back("Content-Type", "application/json");
    }
    auto response = client_->perform(request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->head.status, 200);
    // The reported URL is that of the final hop, not the one the caller asked for.
    EXPECT_EQ(response->head.url, server_.url("/echo"));
    const TestRequest sent = server_.requests().back();
    EXPECT_EQ(sent.target, "/echo");
    EXPECT_EQ(sent.method, c.sent_on);
    EXPECT_EQ(sent.body, c.body_sent_on ? "payload" : "");
    // Content-Type describes the body, so it has to go when the body goes, while unrelated headers
    // stay.
    EXPECT_EQ(sent.has_header("Content-Type"), c.body_sent_on);
    EXPECT_EQ(sent.header("X-Other"), "kept");
  }
}

// A redirect's body is nobody's to keep: the client reads a little of it to keep the
// connection for the next hop, and cuts a longer one off with its connection.
TEST_F(HttpClientTest, RedirectBodyIsReadOnlyUpToItsCap) {
  const struct {
    std::string size;
    // The cap is inclusive: a body of exactly kMaxRedirectBodyBytes keeps the connection, one byte
    // more costs it.
    bool next_hop_on_the_same_connection;
  } kCases[] = {
      {"13", true},
      {std::to_string(kMaxRedirectBodyBytes), true},
      {std::to_string(kMaxRedirectBodyBytes + 1), false},
      {std::to_string(4 * kMaxRedirectBodyBytes), false},
      {"endless", false},  // without the cap it is read until the request's time runs out
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    // A new client per case starts with no open connections, so none left by an earlier case can
    // blur the comparison.
    auto client = make_client();
    auto request = get(server_.url("/redirect-body/" + c.size));
    // This limit is for the answer handed back. The endless redirect body runs past 1000 bytes and
    // the request must still succeed.
    request.max_body_bytes = 1000;
    request.total_timeout = std::chrono::seconds(20);
    auto response = client->perform(request);
    ASSERT_TRUE(response.ok()) << response.error();
    EXPECT_EQ(response->head.status, 200);
    EXPECT_EQ(response->body, "arrived");
    const auto sent = server_.requests();
    ASSERT_GE(sent.size(), 2u);
    // The final two records are this case's redirect and the hop that followed it.
    const TestRequest& redirect = sent[sent.size() - 2];
    const TestRequest& followed = sent.back();
    EXPECT_EQ(redirect.target, "/redirect-body/" + c.size);
    EXPECT_EQ(followed.target, "/hop/0");
    EXPECT_EQ(followed.connection == redirect.connection, c.next_hop_on_the_same_connection);
  }
}

// Two refusals are provoked: one redirect too many, with the query carried from hop to hop, and a
// redirect to http whose target has both a query and a fragment. The path must stay in the text so
// that the failure can still be placed.
TEST_F(HttpClientTest, FailureTextsCarryNoQueryOrFragment) {
  const std::string http_target = "http://127.0.0.1:" + std::to_string(server_.port()) + "/x?sig=secret-two#frag";
  const struct {
    std::string url;
    const char* names;
  } kCases[] = {
      {server_.url("/hop/5?token=secret-one"), "/hop/"},
      {server_.url("/redirect/302?to=" + http_target), "/redirect/302"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    auto response = client_->perform(get(c.url));
    ASSERT_FALSE(response.ok());
    const std::string& text = response.error();
    EXPECT_TRUE(starts_with(text, "NETWORK: ")) << text;
    EXPECT_NE(text.find(c.names), std::string::npos) << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    EXPECT_EQ(text.find('#'), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace qorvex
