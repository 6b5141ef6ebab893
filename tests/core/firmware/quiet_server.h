// An HTTPS server that answers every request with the head and the first 10 bytes of a
// 100-byte body and then goes quiet until it is destroyed, and a client that trusts it:
// a download or request that stays running for as long as a test needs.
#pragma once

#include "core/http/http_client.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <thread>

namespace qorvex::testing {

class QuietServer {
 public:
  // Writes the server's certificate authority into `scratch`.
  explicit QuietServer(const std::filesystem::path& scratch) {
    certificates_.write_ca_file(scratch / "ca.pem");
    HttpClientSettings settings;
    settings.ca_file = scratch / "ca.pem";
    auto client = HttpClient::create(settings);
    EXPECT_TRUE(client.ok());
    if (client.ok()) client_ = std::move(*client);
    server_ = std::make_unique<TlsTestServer>(certificates_, [](const TestRequest&) {
      TestResponse quiet;
      quiet.body = std::string(100, 's');
      quiet.stall_after = 10;
      return quiet;
    });
  }

  HttpClient& client() { return *client_; }
  std::string url(std::string_view path) const { return server_->url(path); }

  // Waits (up to 10 s) until `count` requests have arrived; whether they did.
  bool wait_for_requests(std::size_t count) const {
    for (int i = 0; i < 1000 && server_->requests().size() < count; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return server_->requests().size() == count;
  }

  // Stops the server, which ends every request it kept waiting. The client stays.
  void stop() { server_.reset(); }

  // Stops the client's requests and the server when it goes out of scope: declared after
  // the pools that take the requests' answers, it lets them all end before the pools are
  // joined, however the test leaves.
  struct StopOnExit {
    QuietServer& server;
    ~StopOnExit() {
      server.client().stop();
      server.stop();
    }
  };

 private:
  TestCertificates certificates_ = TestCertificates::generate();
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<TlsTestServer> server_;
};

}  // namespace qorvex::testing
