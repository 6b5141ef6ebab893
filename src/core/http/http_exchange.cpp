/*
 * Prepares a libcurl handle for one hop of a request and collects what comes back.
 * configure_exchange points the handle at a Transfer; libcurl then feeds header lines to
 * header_line and body data to body_chunk through the two static-style callbacks. The first body
 * chunk settles whether the answer is a redirect, whose body is thrown away, or a final one, whose
 * head is shown before its body. A false from body_chunk becomes a zero count in on_write, which
 * ends the transfer, and the Transfer's flags record why.
 */
#include "core/http/http_exchange.h"

#include "core/http/network_error.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <memory>

namespace qorvex {
namespace {

// Sets the probe count, which configure_exchange's own keepalive options leave out. With idle 60,
// interval 10 and 3 probes, a silent peer is noticed after about 60 + 3 * 10 = 90 seconds.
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

// Line breaks become blanks before the ends are trimmed, so a multi-line message from the
// transport stays one line of error text.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return std::string(trim(text));
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->header_line(std::string_view(data, size * count));
  return size * count;
}

// libcurl takes a count other than the one it offered as a write error and aborts, so a refusal
// returns 0. An empty call also returns 0, which there matches the count and is no error.
size_t on_write(char* data, size_t size, size_t count, void* user) {
  const std::size_t length = size * count;
  if (length == 0) return 0;
  return static_cast<Transfer*>(user)->body_chunk(std::string_view(data, length)) ? length : 0;
}

}  // namespace

bool HeaderList::add(const std::string& line) {
  // On failure curl_slist_append returns null and leaves the old list intact. Assigning its result
  // straight to list_ would lose the only pointer to that list.
  curl_slist* next = curl_slist_append(list_, line.c_str());
  if (next == nullptr) return false;
  list_ = next;
  return true;
}

void HeaderList::clear() {
  curl_slist_free_all(list_);
  list_ = nullptr;
}

bool HeaderList::set(const HttpHeaders& headers) {
  clear();
  bool ok = true;
  for (const auto& [name, value] : headers) {
    // An empty value needs the "name;" form, or the header would be dropped.
    ok = ok && add(value.empty() ? name + ";" : name + ": " + value);
  }
  if (!has_header(headers, "Accept")) ok = ok && add("Accept: */*");
  // The transport would otherwise add headers of its own to requests with a body.
  if (!has_header(headers, "Expect")) ok = ok && add("Expect:");
  // In libcurl a name with a colon and no value removes that header, unlike the "name;" form
  // above, which sends it empty.
  if (!has_header(headers, "Content-Type")) ok = ok && add("Content-Type:");
  return ok;
}

// Takes one raw line at a time. "X-A: b" followed by a folded line "\tc" ends as one header X-A
// with the value "b c". The blank line that ends a head and lines without a colon add nothing.
void Transfer::header_line(std::string_view line) {
  if (line.rfind("HTTP/", 0) == 0) {
    // Drops the headers of an interim answer, so a Location or other header from it cannot be
    // mistaken for part of the final response.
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

int Transfer::status() const {
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

std::string Transfer::location() const {
  for (const auto& [name, value] : response.head.headers) {
    if (same_header_name(name, "Location") && !value.empty()) return value;
  }
  return {};
}

// The status alone is not enough: a 304 without a Location is a final answer and goes to the
// receiver like any other.
bool Transfer::is_redirect() const {
  const int code = status();
  return code >= 300 && code <= 399 && !location().empty();
}

// Called by body_chunk before the first kept chunk. A response without a body never gets there, so
// head_delivered tells whether the head still has to be shown.
bool Transfer::deliver_head() {
  // Set before the receiver runs, so a head it refuses still counts as delivered and is not shown
  // twice.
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

bool Transfer::body_chunk(std::string_view chunk) {
  // Decided once, on the first chunk, when the status and headers of this response are in; later
  // chunks follow the same choice.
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
  // received never passes the limit, so the subtraction cannot wrap, whereas adding the chunk size
  // first could overflow. With a limit of 10 and 8 received, a chunk of 2 fits; a chunk of 3 is
  // refused whole and none of it is kept.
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
  // Counted for both destinations, because response.body stays empty when on_body takes the data
  // and could not serve for the limit.
  response.received += chunk.size();
  return true;
}

Error transport_failure(CURLcode code, long os_errno, std::string_view stage, const std::string& url,
                        std::string_view reason) {
  TransportError error;
  error.code = code;
  error.os_errno = os_errno;
  error.description = one_line(std::string(stage) + " for url (" + url + "): " + std::string(reason));
  return Error{network_error_text(error)};
}

// Worked out here rather than asked of the transport, which knows it only after reading
// the whole body.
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

// libcurl copies the option strings but keeps plain pointers to the request body, the settings and
// the transfer, so `hop`, `s` and `transfer` must also stay in place until the exchange ends.
void configure_exchange(CURL* easy, CURLSH* share, const HttpClientSettings& s, const RedirectHop& hop,
                        std::optional<std::chrono::milliseconds> timeout, const HeaderList& headers,
                        Transfer& transfer, char* error_buffer) {
  curl_easy_reset(easy);
  // Keeps libcurl from using signals for time-outs, which does not work in a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_SHARE, share);
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(easy, CURLOPT_URL, hop.url.href.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  // Zero means no limit to libcurl, so a time-out that has run down to 0 must be caught before
  // this point.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout ? timeout->count() : 0));
  curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, static_cast<long>(s.idle_connection_lifetime.count()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPIDLE, static_cast<long>(s.keepalive_idle.count()));
  curl_easy_setopt(easy, CURLOPT_TCP_KEEPINTVL, static_cast<long>(s.keepalive_interval.count()));
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, set_keepalive);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, const_cast<HttpClientSettings*>(&s));
  // This value is a minimum: TLS 1.2 or later.
  curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (s.ca_file) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, s.ca_file->c_str());
    // Clears the default certificate directory, which would otherwise be consulted besides the
    // given file.
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }
  // Always explicit, so the transport never reads the proxy variables again later.
  curl_easy_setopt(easy, CURLOPT_PROXY, s.proxy.https_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_NOPROXY, s.proxy.no_proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers.get());

  // GET, POST and HEAD use the transport's own modes; other methods are sent by name.
  if (hop.method == "HEAD") {
    // Tested first because a HEAD answer has no body even when its headers announce a length; a
    // body given with HEAD is not sent.
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (hop.body) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // The explicit size lets the body hold zero bytes; without it libcurl would measure the data
    // as a C string.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body->size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, hop.body->data());
    // Changes only the method word: a PUT with a body is sent the way a POST is, under the name
    // PUT.
    if (hop.method != "POST") curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (hop.method == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    // Without any post data libcurl would ask its read callback for a body; this sends an empty
    // one of length 0.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }

  // When a reused connection closes before any answer, the transport sends the request
  // again on a new one and reports only the second answer, so the server may act twice.
  // A request that may change something goes on a connection of its own: a drop is then
  // its failure, for the caller to decide about.
  const bool may_change_something = hop.body || (hop.method != "GET" && hop.method != "HEAD");
  // A DELETE without a body and a GET with one both count. The option only rules out reusing an
  // old connection; the new one may still be kept for later requests.
  if (may_change_something) curl_easy_setopt(easy, CURLOPT_FRESH_CONNECT, 1L);
}

}  // namespace qorvex
