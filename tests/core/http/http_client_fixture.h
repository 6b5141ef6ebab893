// The test server's answers and the fixture shared by the HTTPS client's tests.
#pragma once

#include "core/http/http_client.h"

#include "support/connect_proxy.h"
#include "support/scratch_dir.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace qorvex::http_test {

using testing::ConnectProxy;
using testing::ScratchDir;
using testing::TestCertificates;
using testing::TestRequest;
using testing::TestResponse;
using testing::TlsTestServer;

inline bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Paths the test server answers:
//   /hop/N      redirects to /hop/N-1 (keeping any query) until /hop/0, which answers "arrived"
//   /to-http    redirects to the same server over http
//   /bytes/N    N bytes of body
//   /stall      announces 100 bytes, sends 10 and goes quiet
//   /endless    a body without length that never ends
//   /echo       the request's method, headers and body, one per line
//   /redirect/S?to=URL  answers status S with Location URL
//   /redirect-body/N    a 302 to /hop/0 with N bytes of body, or one without end for "endless"
//   /drop       no answer: the connection is closed once the request is read
//   anything else 404 with "missing"
inline TestResponse reply(int status, testing::TestHeaders headers, std::string body) {
  TestResponse response;
  response.status = status;
  response.headers = std::move(headers);
  response.body = std::move(body);
  return response;
}

inline TestResponse answer(const TestRequest& request, uint16_t port) {
  const std::string& target = request.target;
  if (target.rfind("/hop/", 0) == 0) {
    const int n = std::stoi(target.substr(5));
    if (n == 0) return reply(200, {}, "arrived");
    const std::size_t query = target.find('?');
    const std::string kept = query == std::string::npos ? "" : target.substr(query);
    return reply(302, {{"Location", "/hop/" + std::to_string(n - 1) + kept}}, "redirect body");
  }
  if (target == "/to-http") {
    return reply(302, {{"Location", "http://127.0.0.1:" + std::to_string(port) + "/hop/0"}}, "");
  }
  if (target.rfind("/bytes/", 0) == 0) {
    std::string body(std::stoul(target.substr(7)), 'b');
    for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    return reply(200, {}, body);
  }
  if (target == "/endless") {
    TestResponse response = reply(200, {}, std::string(4096, 'e'));
    response.endless = true;
    return response;
  }
  if (target == "/stall") {
    TestResponse response = reply(200, {}, std::string(100, 's'));
    response.stall_after = 10;
    return response;
  }
  if (target.rfind("/redirect/", 0) == 0) {
    const std::size_t to = target.find("?to=");
    return reply(std::stoi(target.substr(10)), {{"Location", target.substr(to + 4)}}, "redirect body");
  }
  if (target.rfind("/redirect-body/", 0) == 0) {
    const std::string size = target.substr(15);
    const bool endless = size == "endless";
    TestResponse response = reply(302, {{"Location", "/hop/0"}}, std::string(endless ? 4096 : std::stoul(size), 'r'));
    response.endless = endless;
    return response;
  }
  if (target == "/drop") {
    TestResponse response;
    response.drop = true;
    return response;
  }
  if (target == "/echo") {
    std::string body = request.method + "\n";
    for (const auto& [n, v] : request.headers) body += n + ": " + v + "\n";
    body += "body=" + request.body;
    return reply(200, {{"X-Reply", "one"}, {"X-Reply", "two"}}, body);
  }
  return reply(404, {{"Content-Type", "text/plain"}}, "missing");
}

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    certificates_.write_ca_file(ca_file_);
    client_ = make_client();
  }

  std::unique_ptr<HttpClient> make_client(HttpClientSettings settings = {}) {
    settings.ca_file = ca_file_;
    auto client = HttpClient::create(std::move(settings));
    EXPECT_TRUE(client.ok());
    return std::move(*client);
  }

  HttpRequestSpec get(const std::string& url) {
    HttpRequestSpec request;
    auto parsed = parse_https_url(url);
    EXPECT_TRUE(parsed.ok()) << url;
    request.url = *parsed;
    return request;
  }

  ScratchDir dir_;
  std::filesystem::path ca_file_ = dir_ / "ca.pem";
  TestCertificates certificates_ = TestCertificates::generate();
  TlsTestServer server_{certificates_, [this](const TestRequest& r) { return answer(r, server_.port()); }};
  std::unique_ptr<HttpClient> client_;
};

}  // namespace qorvex::http_test
