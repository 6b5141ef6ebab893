// The http_request command against the in-process HTTPS server.
#include "core/http/http_proxy.h"

#include "core/http/redirect_hop.h"
#include "base/ascii_case.h"
#include "http_client_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace qorvex {
namespace {

using http_test::starts_with;
using testing::TestRequest;
using testing::TestResponse;

// Paths of this test's server beside the shared ones (http_client_fixture.h):
//   /json-404      404 with a JSON error body
//   /odd-headers   headers with tab, non-ASCII bytes and a repeated name
//   /bad-utf8      a body with byte sequences that are not UTF-8
TestResponse proxy_answer(const TestRequest& request, uint16_t port) {
  if (request.target == "/json-404") {
    return http_test::reply(404, {{"Content-Type", "application/json"}}, "{\"error\":\"not_found\"}");
  }
  if (request.target == "/odd-headers") {
    return http_test::reply(200,
                            {{"X-Plain", "ok"},
                             {"X-Latin", "caf\xe9"},
                             {"X-Utf8", "S\xc3\xb6z"},
                             {"X-Tab", "a\tb"},
                             {"X-Dup", "one"},
                             {"x-dup", "two"}},
                            "");
  }
  if (request.target == "/bad-utf8") return http_test::reply(200, {}, "ok \xff\xfe end \xc3");
  return http_test::answer(request, port);
}

class HttpProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates_.write_ca_file(ca_file_);
    HttpClientSettings settings;
    settings.ca_file = ca_file_;
    auto client = HttpClient::create(std::move(settings));
    ASSERT_TRUE(client.ok());
    client_ = std::move(*client);
  }

  ProxyRequestArgs get(const std::string& path) {
    ProxyRequestArgs a;
    a.method = "GET";
    a.url = server_.url(path);
    return a;
  }
  CommandResult send(const ProxyRequestArgs& a) { return http_request(*client_, a); }

  testing::ScratchDir dir_;
  std::filesystem::path ca_file_ = dir_ / "ca.pem";
  testing::TestCertificates certificates_ = testing::TestCertificates::generate();
  testing::TlsTestServer server_{certificates_, [this](const TestRequest& r) { return proxy_answer(r, server_.port()); }};
  std::unique_ptr<HttpClient> client_;
};

TEST_F(HttpProxyTest, SendsTheCheckedRequestAsGiven) {
  ProxyRequestArgs a = get("/echo");
  a.method = "patch";
  a.headers = {{"X-Trace", "first"}, {"Content-Type", "application/json"}, {"x-trace", "second"},
               {"X-Name", "S\xc3\xb6z"}, {"X-Empty", ""}};
  a.body_base64 = "eyJhIjoxfQ==";
  auto result = send(a);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ((*result)["status"], 200);

  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const TestRequest& sent = requests.front();
  EXPECT_EQ(sent.method, "PATCH");
  EXPECT_EQ(sent.body, "{\"a\":1}");
  int traces = 0;
  for (const auto& [name, value] : sent.headers) traces += same_header_name(name, "X-Trace") ? 1 : 0;
  EXPECT_EQ(traces, 1);
  EXPECT_EQ(sent.header("X-Trace"), "second");
  EXPECT_EQ(sent.header("X-Name"), "S\xc3\xb6z") << "non-ASCII values go out as their UTF-8 bytes";
  EXPECT_TRUE(sent.has_header("X-Empty"));
  EXPECT_EQ(sent.header("Accept"), "*/*");
  EXPECT_EQ(sent.header("Content-Type"), "application/json");
}

TEST_F(HttpProxyTest, AddsNoContentTypeAndKeepsTheCallersAccept) {
  ProxyRequestArgs a = get("/echo");
  a.method = "POST";
  a.body = "plain";
  a.headers = {{"accept", "application/json"}};
  ASSERT_TRUE(send(a).ok());
  const TestRequest sent = server_.requests().front();
  EXPECT_FALSE(sent.has_header("Content-Type"));
  EXPECT_EQ(sent.header("Accept"), "application/json");
  int accepts = 0;
  for (const auto& [name, value] : sent.headers) accepts += same_header_name(name, "Accept") ? 1 : 0;
  EXPECT_EQ(accepts, 1);
}

TEST_F(HttpProxyTest, ARefusedRequestNeverReachesTheNetwork) {
  ProxyRequestArgs a = get("/echo");
  a.headers = {{"X-Bad", "a\nInjected: yes"}};
  auto result = send(a);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "INVALID_HEADER");
  EXPECT_EQ(server_.connections_accepted(), 0);
}

// A head over the limit is the caller's bad input, refused before it is sent; one at the
// limit goes out whole, even with the largest body the transport sends with the head.
TEST_F(HttpProxyTest, TheRequestHeadHasALimitThatTheTransportCanSend) {
  ProxyRequestArgs at_limit = get("/echo");
  at_limit.method = "POST";
  at_limit.body = std::string(64 * 1024 - 1, 'b');
  auto checked = build_proxy_request(at_limit);
  ASSERT_TRUE(checked.ok());
  const std::size_t line = at_limit.method.size() + 1 + checked->url.href.size() + std::string(" HTTP/1.1\r\n").size();
  const std::size_t per_header = std::string("x-fill-000: \r\n").size();
  const std::size_t headers = 64;
  const std::size_t values = kMaxRequestHeadBytes - line - 2 - headers * per_header;
  for (std::size_t i = 0; i < headers; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "x-fill-%03zu", i);
    at_limit.headers.emplace_back(name, std::string(values / headers + (i < values % headers ? 1 : 0), 'v'));
  }
  auto sent = send(at_limit);
  ASSERT_TRUE(sent.ok()) << sent.error();
  EXPECT_EQ((*sent)["status"], 200);
  ASSERT_EQ(server_.requests().size(), 1u);
  EXPECT_EQ(server_.requests().front().header("x-fill-063").size(), values / headers);
  EXPECT_EQ(server_.requests().front().body.size(), at_limit.body->size());

  ProxyRequestArgs over = at_limit;
  over.headers.back().second += 'v';
  EXPECT_EQ(send(over).error(), "INVALID_HEADER");
  // Far over the transport's own limit, which would fail it as if memory had run out.
  over.headers.emplace_back("x-more", std::string(512 * 1024, 'v'));
  EXPECT_EQ(send(over).error(), "INVALID_HEADER");
  EXPECT_EQ(server_.requests().size(), 1u);
}

TEST_F(HttpProxyTest, AnErrorStatusIsAResultWithItsBody) {
  auto result = send(get("/json-404"));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ((*result)["status"], 404);
  EXPECT_EQ((*result)["headers"].value("content-type", ""), "application/json");
  EXPECT_EQ((*result)["body"], "{\"error\":\"not_found\"}");
  EXPECT_EQ(result->dump().find("{\"status\":"), 0u) << "members in the record's order";
}

TEST_F(HttpProxyTest, ResponseHeadersLeaveOutValuesOutsidePrintableAscii) {
  auto result = send(get("/odd-headers"));
  ASSERT_TRUE(result.ok()) << result.error();
  const Json& headers = (*result)["headers"];
  EXPECT_EQ(headers.value("x-plain", ""), "ok");
  EXPECT_EQ(headers.value("x-tab", ""), "a\tb");
  EXPECT_EQ(headers.value("x-dup", ""), "two") << "the last of a repeated name";
  EXPECT_FALSE(headers.contains("x-latin"));
  EXPECT_FALSE(headers.contains("x-utf8"));
  for (const auto& [name, value] : headers.items()) EXPECT_EQ(name, ascii_lower(name));
}

TEST_F(HttpProxyTest, BodyComesBackAsUtf8WithReplacements) {
  auto result = send(get("/bad-utf8"));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ((*result)["body"], "ok \xef\xbf\xbd\xef\xbf\xbd end \xef\xbf\xbd");
}

TEST_F(HttpProxyTest, BodyOfSixteenMebibytesIsTheLimit) {
  auto at_limit = send(get("/bytes/" + std::to_string(kProxyMaxBodyBytes)));
  ASSERT_TRUE(at_limit.ok()) << at_limit.error();
  EXPECT_EQ((*at_limit)["body"].get_ref<const std::string&>().size(), kProxyMaxBodyBytes);

  auto over = send(get("/bytes/" + std::to_string(kProxyMaxBodyBytes + 1)));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "RESPONSE_TOO_LARGE");
}

TEST_F(HttpProxyTest, TransportFailuresAreNetworkErrors) {
  auto four = send(get("/hop/4"));
  ASSERT_TRUE(four.ok()) << four.error();
  EXPECT_EQ((*four)["body"], "arrived");

  for (const char* path : {"/hop/5", "/to-http"}) {
    auto failed = send(get(path));
    ASSERT_FALSE(failed.ok()) << path;
    EXPECT_TRUE(starts_with(failed.error(), "NETWORK: ")) << failed.error();
    EXPECT_NE(failed.error(), "NETWORK: timeout");
    EXPECT_NE(failed.error(), "NETWORK: connect");
  }

  ProxyRequestArgs refused = get("/");
  refused.url = "https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/";
  EXPECT_EQ(send(refused).error(), "NETWORK: connect");
}

TEST_F(HttpProxyTest, ATimeoutBelowTheShortestWaitsTheShortest) {
  ProxyRequestArgs a = get("/stall");
  a.timeout_ms = 0;
  const auto start = std::chrono::steady_clock::now();
  auto result = send(a);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "NETWORK: timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - start, kProxyShortestTimeout) << "0 is raised to the shortest";
}

}  // namespace
}  // namespace qorvex
