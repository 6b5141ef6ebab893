// One exchange of a request's redirect chain on a transfer handle: how the handle is set
// up, the response as it arrives, and the failure texts. The client (http_client.cpp)
// runs the exchanges and decides where a chain goes next.
#pragma once

#include "core/http/http_client.h"
#include "core/http/redirect_hop.h"
#include "base/result.h"

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qorvex {

inline constexpr std::string_view kSendingStage = "error sending the request";
inline constexpr std::string_view kFollowingStage = "error following a redirect";
inline constexpr std::string_view kReadingStage = "error reading the response body";

// The request headers of one exchange, as the transport takes them.
class HeaderList {
 public:
  HeaderList() = default;
  ~HeaderList() { clear(); }
  HeaderList(const HeaderList&) = delete;
  HeaderList& operator=(const HeaderList&) = delete;

  // The caller's headers, then the default Accept unless the caller set one. False when
  // out of memory.
  bool set(const HttpHeaders& headers);
  curl_slist* get() const { return list_; }
  void clear();

 private:
  bool add(const std::string& line);
  curl_slist* list_ = nullptr;
};

// State of one exchange, shared with the transport's callbacks.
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
  void header_line(std::string_view line);
  int status() const;
  // The first Location header that names something; empty when none does.
  std::string location() const;
  // A 3xx answer that names where to go: the transport would follow it, so the client does.
  bool is_redirect() const;
  // Shows the head to the receiver; false when it asked to stop.
  bool deliver_head();
  // Returning false stops the transfer at once: the transport gives up on the rest of the
  // body, so an over-long or endless body costs at most the limit and one chunk.
  bool body_chunk(std::string_view chunk);
};

// Sets `easy` up (after a reset, which keeps nothing of an earlier exchange) to send `hop`
// and read its response into `transfer`. The transport follows no redirect itself.
// `headers` and `error_buffer` (CURL_ERROR_SIZE bytes) must outlive the exchange.
void configure_exchange(CURL* easy, CURLSH* share, const HttpClientSettings& settings, const RedirectHop& hop,
                        std::optional<std::chrono::milliseconds> timeout, const HeaderList& headers,
                        Transfer& transfer, char* error_buffer);

// The command error of a failed exchange (network_error_text of it).
Error transport_failure(CURLcode code, long os_errno, std::string_view stage, const std::string& url,
                        std::string_view reason);

// Where a Location header points, resolved against the URL that answered the way the
// transport resolves it; empty when it names nothing usable.
std::string resolve_location(const std::string& base, const std::string& location);

}  // namespace qorvex
