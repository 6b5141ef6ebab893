#include "core/http/http_client.h"

#include "core/http/network_error.h"
#include "core/http/redirect_hop.h"
#include "base/error_codes.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <array>
#include <memory>

namespace qorvex {
namespace {

// Transfers run on several threads at once. Connections are kept per transfer handle
// (the transport does not support one connection cache shared between threads); the
// name cache and TLS sessions are shared through a share object under these locks.
struct ShareLocks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<ShareLocks*>(user)->mutexes[data].lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<ShareLocks*>(user)->mutexes[data].unlock();
}

Status global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return Error{curl_easy_strerror(result)};
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0 || info->ssl_version == nullptr) {
    return Error{"the transport has no TLS support"};
  }
  return ok_status();
}

int set_keepalive(void* user, curl_socket_t fd, curlsocktype purpose) {
  if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKOPT_OK;
  const auto& s = *static_cast<const HttpClientSettings*>(user);
  const int on = 1;
  const int idle = static_cast<int>(s.keepalive_idle.count());
  const int interval = static_cast<int>(s.keepalive_interval.count());
  const int probes = s.keepalive_probes;
  // Failures are not fatal: the socket still works, it only notices a dead peer later.
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  return CURL_SOCKOPT_OK;
}

bool has_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [n, v] : headers) {
    if (same_header_name(n, name)) return true;
  }
  return false;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }

  // The caller's headers, then the default Accept unless the caller set one. False when
  // out of memory.
  bool add_request_headers(const HttpHeaders& headers) {
    bool ok = true;
    for (const auto& [name, value] : headers) {
      // An empty value needs the "name;" form, or the header would be dropped.
      ok = ok && add(value.empty() ? name + ";" : name + ": " + value);
    }
    if (!has_header(headers, "Accept")) ok = ok && add("Accept: */*");
    // The transport would otherwise add headers of its own to requests with a body.
    if (!has_header(headers, "Expect")) ok = ok && add("Expect:");
    if (!has_header(headers, "Content-Type")) ok = ok && add("Content-Type:");
    return ok;
  }
};

// State of one exchange (one request of a redirect chain), shared with the transport's
// callbacks.
struct Transfer {
  CURL* easy = nullptr;
  const HttpRequestSpec* request = nullptr;
  HttpResponse response;
  bool head_delivered = false;
  bool stopped = false;
  bool body_started = false;
  bool discarding = false;  // the body of a redirect, which the client follows instead
  uint64_t discarded = 0;
  bool redirect_body_dropped = false;  // it passed its cap and the transfer was stopped

  // Headers of every response arrive here, interim ones included; each status line
  // starts a new response.
  void header_line(std::string_view line) {
    if (line.rfind("HTTP/", 0) == 0) {
      response.head.headers.clear();
      return;
    }
    const std::string_view content = trim(line);
    if (content.empty()) return;
    if ((line.front() == ' ' || line.front() == '\t') && !response.head.headers.empty()) {
      response.head.headers.back().second += " ";
      response.head.headers.back().second += content;
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    response.head.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trim(line.substr(colon + 1))));
  }

  int status() const {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return static_cast<int>(status);
  }

  // The first Location header that names something; empty when none does.
  std::string location() const {
    for (const auto& [name, value] : response.head.headers) {
      if (same_header_name(name, "Location") && !value.empty()) return value;
    }
    return {};
  }

  // A 3xx answer that names where to go: the transport would follow it, so the client does.
  bool is_redirect() const {
    const int code = status();
    return code >= 300 && code <= 399 && !location().empty();
  }

  bool deliver_head() {
    head_delivered = true;
    response.head.status = status();
    const char* url = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url != nullptr) {
      response.head.url = url;
    }
    if (request->on_head && !request->on_head(response.head)) {
      response.body_end = BodyEnd::kStoppedByReceiver;
      stopped = true;
      return false;
    }
    return true;
  }

  // Returning false stops the transfer at once: the transport gives up on the rest of the
  // body, so an over-long or endless body costs at most the limit and one chunk.
  bool body_chunk(std::string_view chunk) {
    if (!body_started) {
      body_started = true;
      discarding = is_redirect();
    }
    // Read to its end but kept nowhere, so the connection stays usable for the next hop;
    // past the cap the transfer stops, which closes the connection instead.
    if (discarding) {
      discarded += chunk.size();
      if (discarded <= kMaxRedirectBodyBytes) return true;
      redirect_body_dropped = true;
      return false;
    }
    if (!head_delivered && !deliver_head()) return false;
    if (request->max_body_bytes && chunk.size() > *request->max_body_bytes - response.received) {
      response.body_end = BodyEnd::kOverLimit;
      stopped = true;
      return false;
    }
    if (request->on_body) {
      if (!request->on_body(chunk)) {
        response.body_end = BodyEnd::kStoppedByReceiver;
        stopped = true;
        return false;
      }
    } else {
      response.body.append(chunk);
    }
    response.received += chunk.size();
    return true;
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->header_line(std::string_view(data, size * count));
  return size * count;
}

size_t on_write(char* data, size_t size, size_t count, void* user) {
  const std::size_t length = size * count;
  if (length == 0) return 0;
  return static_cast<Transfer*>(user)->body_chunk(std::string_view(data, length)) ? length : 0;
}

std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return std::string(trim(text));
}

constexpr const char* kSendingStage = "error sending the request";
constexpr const char* kFollowingStage = "error following a redirect";
constexpr const char* kReadingStage = "error reading the response body";

Error transport_failure(CURLcode code, long os_errno, std::string_view stage, const std::string& url,
                        std::string_view reason) {
  TransportError error;
  error.code = code;
  error.os_errno = os_errno;
  error.description = one_line(std::string(stage) + " for url (" + url + "): " + std::string(reason));
  return Error{network_error_text(error)};
}

// Where a Location header points, resolved against the URL that answered the way the
// transport resolves it; empty when it names nothing usable. Worked out here rather than
// asked of the transport, which knows it only after reading the whole body.
std::string resolve_location(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
  char* resolved = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE) !=
          CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK) {
    return {};
  }
  std::string out = resolved;
  curl_free(resolved);
  return out;
}

// Sends one request of a chain on `easy` and reads its response into `transfer`. The
// transport follows no redirect itself: `perform` decides where the chain goes and with
// which headers.
CURLcode exchange(CURL* easy, CURLSH* share, const HttpClientSettings& s, const RedirectHop& hop,
                  std::optional<std::chrono::milliseconds> timeout, curl_slist* headers, Transfer& transfer,
                  char* error_buffer) {
  // Resetting keeps the handle's open connections, which is the point of the pool.
  curl_easy_reset(easy);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SHARE, share);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_URL, hop.url.href.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout ? timeout->count() : 0));
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(s.idle_connection_lifetime.count()));
  curl_easy_setopt(easy, CURLOPT_MAXCONNECTS, 64L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, static_cast<long>(s.keepalive_idle.count()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, static_cast<long>(s.keepalive_interval.count()));
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, set_keepalive);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, const_cast<HttpClientSettings*>(&s));
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (s.ca_file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, s.ca_file->c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  // Always explicit, so the transport never reads the proxy variables again later.
  curl_easy_setopt(easy, CURLOPT_PROXY, s.proxy.https_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, s.proxy.no_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  // GET, POST and HEAD use the transport's own modes; other methods are sent by name.
  if (hop.method == "HEAD") {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (hop.body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, hop.body->data());
    if (hop.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (hop.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }

  // When a reused connection closes before any answer, the transport sends the request
  // again on a new one and reports only the second answer, so the server may act twice.
  // A request that may change something goes on a connection of its own: a drop is then
  // its failure, for the caller to decide about.
  const bool may_change_something = hop.body || (hop.method != "GET" && hop.method != "HEAD");
  if (may_change_something) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);

  const CURLcode code = curl_easy_perform(easy);
  // Drop pointers into the caller's frame before the handle can go back to the pool.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, nullptr);
  return code;
}

}  // namespace

struct HttpClient::Shared {
  CURLSH* share = nullptr;
  ShareLocks locks;
  ~Shared() {
    if (share != nullptr) curl_share_cleanup(share);
  }
};

HttpClientSettings HttpClientSettings::from_environment() {
  HttpClientSettings settings;
  settings.proxy = proxy_settings_from_environment();
  return settings;
}

Result<std::unique_ptr<HttpClient>> HttpClient::create(HttpClientSettings settings) {
  if (auto st = global_init(); !st) return make_error("HTTP client", st.error());
  auto shared = std::make_unique<Shared>();
  shared->share = curl_share_init();
  if (shared->share == nullptr) return make_error("HTTP client", "cannot create the share object");
  curl_share_setopt(shared->share, CURLSHOPT_LOCKFUNC, lock_share);
  curl_share_setopt(shared->share, CURLSHOPT_UNLOCKFUNC, unlock_share);
  curl_share_setopt(shared->share, CURLSHOPT_USERDATA, &shared->locks);
  curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(shared->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return std::unique_ptr<HttpClient>(new HttpClient(std::move(settings), std::move(shared)));
}

HttpClient::HttpClient(HttpClientSettings settings, std::unique_ptr<Shared> shared)
    : settings_(std::move(settings)), shared_(std::move(shared)) {}

HttpClient::~HttpClient() {
  for (auto& pooled : idle_) curl_easy_cleanup(static_cast<CURL*>(pooled.handle));
}

void* HttpClient::acquire_handle() {
  std::vector<void*> expired;
  void* handle = nullptr;
  {
    std::lock_guard lock(pool_mutex_);
    // A handle unused for longer than the idle lifetime holds only connections that may
    // not be reused any more; closing it frees their sockets.
    const auto cutoff = std::chrono::steady_clock::now() - settings_.idle_connection_lifetime;
    std::erase_if(idle_, [&](const Pooled& p) {
      if (p.last_used >= cutoff) return false;
      expired.push_back(p.handle);
      return true;
    });
    if (!idle_.empty()) {
      handle = idle_.back().handle;
      idle_.pop_back();
    }
  }
  for (void* h : expired) curl_easy_cleanup(static_cast<CURL*>(h));
  if (handle == nullptr) handle = curl_easy_init();
  return handle;
}

void HttpClient::release_handle(void* handle) {
  std::lock_guard lock(pool_mutex_);
  idle_.push_back(Pooled{handle, std::chrono::steady_clock::now()});
}

Result<HttpResponse> HttpClient::perform(const HttpRequestSpec& request) {
  using Clock = std::chrono::steady_clock;
  CURL* easy = static_cast<CURL*>(acquire_handle());
  if (easy == nullptr) return make_error(error_code::kNetwork, "cannot create a transfer");
  // The caller's time-out bounds the whole chain, so each hop gets what is left of it.
  std::optional<Clock::time_point> deadline;
  if (request.total_timeout) deadline = Clock::now() + *request.total_timeout;

  RedirectHop hop{request.method, request.url, request.headers, request.body};
  Result<HttpResponse> result = Error{};
  for (int followed = 0;; ++followed) {
    const char* stage = followed > 0 ? kFollowingStage : kSendingStage;
    std::optional<std::chrono::milliseconds> timeout;
    if (deadline) {
      timeout = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      if (*timeout <= std::chrono::milliseconds::zero()) {
        result = transport_failure(CURLE_OPERATION_TIMEDOUT, 0, stage, hop.url.href, "out of time");
        break;
      }
    }
    HeaderList headers;
    if (!headers.add_request_headers(hop.headers)) {
      result = make_error(error_code::kNetwork, "out of memory");
      break;
    }
    Transfer transfer;
    transfer.easy = easy;
    transfer.request = &request;
    char error_buffer[CURL_ERROR_SIZE] = {};
    const CURLcode code = exchange(easy, shared_->share, settings_, hop, timeout, headers.list, transfer, error_buffer);

    const bool answered = code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.redirect_body_dropped);
    if (answered && transfer.is_redirect()) {
      if (followed >= settings_.max_redirects) {
        result = transport_failure(CURLE_TOO_MANY_REDIRECTS, 0, kFollowingStage, hop.url.href,
                                   "Maximum (" + std::to_string(settings_.max_redirects) + ") redirects followed");
        break;
      }
      const std::string location = resolve_location(hop.url.href, transfer.location());
      auto target = parse_https_url(location);
      if (!target.ok()) {
        const bool insecure = target.error() == error_code::kInsecureUrl;
        result = transport_failure(insecure ? CURLE_UNSUPPORTED_PROTOCOL : CURLE_URL_MALFORMAT, 0, kFollowingStage,
                                   hop.url.href,
                                   insecure ? "redirect to a URL that is not https refused: " + location
                                            : "the redirect names no valid URL");
        break;
      }
      hop = next_hop(hop, transfer.status(), std::move(*target));
      continue;
    }
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped)) {
      if (!transfer.head_delivered) transfer.deliver_head();
      result = std::move(transfer.response);
    } else {
      long os_errno = 0;
      curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &os_errno);
      result = transport_failure(code, os_errno, transfer.head_delivered ? kReadingStage : stage, hop.url.href,
                                 error_buffer[0] != '\0' ? error_buffer : curl_easy_strerror(code));
    }
    break;
  }
  release_handle(easy);
  return result;
}

}  // namespace qorvex
