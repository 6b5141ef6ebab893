// A small HTTPS/1.1 server on 127.0.0.1 for tests of the native HTTPS client, with a
// throw-away certificate authority made in memory. Test-only: one thread per connection,
// requests answered by a handler function.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace qorvex::testing {

using TestHeaders = std::vector<std::pair<std::string, std::string>>;

// A certificate authority and a server certificate it signed, valid for 127.0.0.1 and
// localhost, as PEM texts.
struct TestCertificates {
  std::string ca_pem;
  std::string server_cert_pem;
  std::string server_key_pem;

  static TestCertificates generate();
  // Writes the authority's certificate to `path`, for a client's trust-root setting.
  void write_ca_file(const std::filesystem::path& path) const;
};

struct TestRequest {
  std::string method;
  std::string target;  // path and query as sent
  TestHeaders headers;
  std::string body;
  int connection = 0;  // which accepted connection carried it, counted from 1

  // The value of the first header of that name (any letter case), or "" when absent.
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

struct TestResponse {
  int status = 200;
  TestHeaders headers;  // Content-Length is added, except to an endless body
  std::string body;
  // Send the headers and only this many body bytes, then keep the connection silent
  // until the server stops.
  std::optional<std::size_t> stall_after;
  // Send no Content-Length and repeat `body` without end, until the client goes away or
  // the server stops: a body that never finishes.
  bool endless = false;
  // Read the request, then close the connection without a word of answer: a kept-alive
  // connection that the server dropped while the request was on its way.
  bool drop = false;
};

class TlsTestServer {
 public:
  using Handler = std::function<TestResponse(const TestRequest&)>;

  TlsTestServer(const TestCertificates& certificates, Handler handler);
  ~TlsTestServer();
  TlsTestServer(const TlsTestServer&) = delete;
  TlsTestServer& operator=(const TlsTestServer&) = delete;

  uint16_t port() const { return port_; }
  // "https://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;
  int connections_accepted() const { return connections_; }
  std::vector<TestRequest> requests() const;

 private:
  void accept_loop();
  void serve(int fd, int connection);

  struct Impl;
  std::unique_ptr<Impl> impl_;
  Handler handler_;
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<int> connections_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  std::set<int> open_fds_;
  std::vector<TestRequest> requests_;
  std::vector<std::thread> threads_;
  std::thread acceptor_;
};

// A TCP port on 127.0.0.1 that accepts connections (the kernel completes them) and never
// says a word: a TLS handshake with it never finishes.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 where nothing listens, so connecting is refused.
uint16_t closed_port();

}  // namespace qorvex::testing
