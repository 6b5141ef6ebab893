// The one HTTPS client of the process: every request of the native side goes through it,
// so consecutive requests to one host reuse their connections.
#pragma once

#include "core/http/https_url.h"
#include "core/http/proxy_settings.h"
#include "base/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qorvex {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A redirect's body is read and dropped so that its connection can serve the next hop;
// one longer than this is cut off with its connection, so a server cannot keep a request
// busy with an endless or huge redirect body.
inline constexpr uint64_t kMaxRedirectBodyBytes = 64 * 1024;

// Fixed when the client is built; the client is never reconfigured.
struct HttpClientSettings {
  std::chrono::milliseconds connect_timeout{15000};  // resolution, TCP, proxy tunnel and TLS together
  std::chrono::seconds idle_connection_lifetime{60};
  int max_redirects = 4;
  std::chrono::seconds keepalive_idle{15};
  std::chrono::seconds keepalive_interval{15};
  int keepalive_probes = 3;
  ProxySettings proxy;
  // Trust only the certificates in this file instead of the system's roots (tests use a
  // certificate authority of their own).
  std::optional<std::filesystem::path> ca_file;

  // The settings of the shared client, with the proxy taken from the environment now.
  static HttpClientSettings from_environment();
};

// What is known of the final response once its headers are in (after redirects).
struct HttpResponseHead {
  int status = 0;
  HttpHeaders headers;  // as received: names in their letter case, values as raw bytes
  std::string url;      // the URL that answered
};

enum class BodyEnd {
  kComplete,
  kOverLimit,          // the body passed `max_body_bytes`; the transfer was stopped
  kStoppedByReceiver,  // `on_head` or `on_body` asked to stop
};

struct HttpRequestSpec {
  std::string method = "GET";  // sent as given (callers upper-case it)
  HttpsUrl url;
  // Sent in order; an Accept header replaces the default "*/*". Names and values must
  // already be valid header text (callers check: no CR, LF or other control bytes).
  HttpHeaders headers;
  std::optional<std::string> body;
  // Bounds the whole exchange, connecting to the last byte of the body. None: no bound.
  std::optional<std::chrono::milliseconds> total_timeout;
  // The body may hold at most this many bytes (inclusive); the transfer is stopped at the
  // first chunk past it, so no more than the limit is ever kept or delivered.
  std::optional<uint64_t> max_body_bytes;
  // Called once, before the first body chunk (or after the transfer for an empty body);
  // return false to stop without reading the body.
  std::function<bool(const HttpResponseHead&)> on_head;
  // When set, body chunks go here as they arrive instead of into `HttpResponse::body`;
  // return false to stop the transfer.
  std::function<bool(std::string_view chunk)> on_body;
};

struct HttpResponse {
  HttpResponseHead head;
  std::string body;            // empty when `on_body` took the chunks
  uint64_t received = 0;       // body bytes accepted (delivered or collected)
  BodyEnd body_end = BodyEnd::kComplete;
};

class HttpClient {
 public:
  // Answers a started request once, with its response or its failure.
  using Completion = std::function<void(Result<HttpResponse>)>;

  // No network access, and nothing loaded yet: the client's thread sets the transport and
  // TLS up when the first request comes. Where they cannot be set up, every request fails
  // with "NETWORK: the transport cannot be set up: <cause>".
  static Result<std::unique_ptr<HttpClient>> create(HttpClientSettings settings);
  ~HttpClient();  // stops every request, as stop() does, and ends the transfer thread

  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends one request and answers `done` with the whole response. HTTP error statuses are
  // responses, not failures; a transport failure is the error text of
  // `network_error_text` ("NETWORK: ..."). Redirects are followed up to the limit and
  // only to https URLs, each redirect's body read to at most kMaxRedirectBodyBytes;
  // once the chain leaves the request's origin, the credential headers (Authorization,
  // Proxy-Authorization, Cookie, x-qorvex-*) are no longer sent. Nothing is retried: a
  // request with a body or a method other than GET and HEAD goes on a new connection, so it
  // reaches the server at most once, and a dropped connection is its failure.
  // Returns at once: every request runs on the client's one transfer thread, which drives
  // any number of them together, so no request waits for another. That thread runs
  // `on_head`, `on_body` and `done`, which must therefore be short and must not wait for
  // another request of this client. After stop(), `done` runs at once on the calling
  // thread with kStoppedText.
  void start(HttpRequestSpec request, Completion done);

  // start() and wait for the answer. Never from a callback of this client.
  Result<HttpResponse> perform(HttpRequestSpec request);

  // The program is ending: every running request stops at once (its connection is closed,
  // nothing more is sent) and fails with kStoppedText, and so does every later one.
  // Returns once the answers of the stopped requests have run. Safe from any thread but
  // the transfer thread; later calls do nothing.
  void stop();

  // The failure of a request that stop() ended or refused.
  static constexpr std::string_view kStoppedText = "NETWORK: stopped: the program is ending";

  const HttpClientSettings& settings() const { return settings_; }

 private:
  struct Driver;
  explicit HttpClient(HttpClientSettings settings, std::unique_ptr<Driver> driver);

  const HttpClientSettings settings_;
  std::unique_ptr<Driver> driver_;
};

}  // namespace qorvex
