/*
 * Narrows an address from whole text to authority to host, giving up at the first step that fails.
 */
#include "core/guard/url_host.h"

namespace qorvex {

std::optional<HttpUrlHost> parse_http_url_host(std::string_view text) {
  const std::string input = clean_url_text(text);
  auto url = split_special_url(input);
  if (!url || (url->scheme != "http" && url->scheme != "https")) return std::nullopt;

  std::string_view authority = url->authority;
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
    if (authority.empty()) return std::nullopt;  // credentials without a host
  }
  // The port is split off here and is not part of the result.
  const auto host_and_port = split_host_and_port(authority);
  if (!host_and_port) return std::nullopt;
  auto host = parse_special_url_host(host_and_port->host);
  if (!host) return std::nullopt;
  return HttpUrlHost{std::move(url->scheme), std::move(*host)};
}

}  // namespace qorvex
