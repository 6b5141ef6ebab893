/*
 * Checks the health address with one GET and the serial ports by listing them, and gives each
 * result as an outcome with data for the report. The HTTPS check passes its gates in order
 * (client, address, transport, body size, status, JSON), and the first that fails decides what is
 * reported. The two checks share no state.
 */
#include "core/selftest/network_checks.h"

#include "core/http/http_client.h"
#include "core/selftest/self_test_runner.h"
#include "core/serial/port_listing.h"
#include "base/utf8.h"

#include <chrono>
#include <stdexcept>

namespace qorvex {
namespace {

constexpr std::chrono::seconds kHealthTimeout{25};

// Also gives null for a body that is not an object: the valid JSON body [] passes the check with
// both members null.
Json member_or_null(const Json& body, const char* name) {
  if (!body.is_object()) return nullptr;
  auto found = body.find(name);
  return found == body.end() ? Json(nullptr) : *found;
}

}  // namespace

CheckOutcome check_https(const HttpClientSettings& settings, std::string_view health_url, std::string_view user_agent,
                         SelfTestClock& clock) {
  auto client = HttpClient::create(settings);
  // Thrown, so the runner records "panicked" and drops the reason, unlike the bad address below.
  if (!client) throw std::runtime_error(client.error());
  auto url = parse_https_url(health_url);
  if (!url) return CheckOutcome::failure(url.error());

  const auto start = clock.monotonic_now();
  HttpRequestSpec request;
  request.url = *url;
  request.headers = {{"User-Agent", std::string(user_agent)}};
  request.total_timeout = kHealthTimeout;
  request.max_body_bytes = kHealthBodyLimit;
  auto response = (*client)->perform(request);
  if (!response) return CheckOutcome::failure(response.error());
  // Tested before the status, so an oversized error page is reported by its size and not by its
  // HTTP code.
  if (response->body_end == BodyEnd::kOverLimit)
    return CheckOutcome::failure("the health response is larger than " + std::to_string(kHealthBodyLimit) + " bytes");

  const int status = response->head.status;
  const std::string text(health_url);
  if (status < 200 || status > 299) return CheckOutcome::failure(text + " answered HTTP " + std::to_string(status));
  // With exceptions off, bad JSON gives a discarded value instead of a throw, so it ends as a
  // plain failure.
  const Json body = Json::parse(to_valid_utf8(response->body), nullptr, false);
  if (body.is_discarded()) return CheckOutcome::failure("the health response is not JSON");
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(clock.monotonic_now() - start).count();

  Json data = Json::object();
  data["checks"] = member_or_null(body, "checks");
  data["status"] = member_or_null(body, "status");
  return CheckOutcome::success(text + " HTTP " + std::to_string(status) + " in " + std::to_string(ms) + " ms",
                               std::move(data));
}

CheckOutcome check_serial(SerialPortEnumerator& ports) {
  // An empty listing is not an error and still passes.
  auto all = ports.enumerate();
  if (!all) return CheckOutcome::failure("port enumeration failed: " + all.error());
  const auto usb = list_usb_ports(ports);
  Json data = Json::array();
  for (const auto& entry : usb) data.push_back(to_json(entry));
  return CheckOutcome::success(std::to_string(all->size()) + " serial ports, " + std::to_string(usb.size()) + " USB",
                               std::move(data));
}

}  // namespace qorvex
