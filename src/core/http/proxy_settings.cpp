/*
 * Picks the proxy for HTTPS requests from environment variables. The lookup is passed in as a
 * function, so the same rules run on the process environment or on any other source. Each
 * candidate goes through first_set, which chooses between the two spellings, and then
 * usable_proxy, which drops anything that is no proxy address.
 */
#include "core/http/proxy_settings.h"

#include <cstdlib>
#include <string_view>

namespace qorvex {
namespace {

std::optional<std::string> first_set(const EnvLookup& env, const char* upper, const char* lower) {
  // A variable that is set but empty still wins: HTTPS_PROXY="" hides https_proxy, and the search
  // then moves on to ALL_PROXY.
  if (auto value = env(upper)) return value;
  return env(lower);
}

std::string lower_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Accepts "[scheme://][user[:password]@]host[:port][/]" with a proxy scheme the
// transport speaks; a bare "host:port" means an HTTP proxy.
bool is_proxy_address(std::string_view value) {
  std::string_view rest = value;
  if (const std::size_t sep = rest.find("://"); sep != std::string_view::npos) {
    const std::string scheme = lower_case(rest.substr(0, sep));
    if (scheme != "http" && scheme != "https" && scheme != "socks4" && scheme != "socks4a" &&
        scheme != "socks5" && scheme != "socks5h") {
      return false;
    }
    rest.remove_prefix(sep + 3);
  }
  if (const std::size_t slash = rest.find('/'); slash != std::string_view::npos) {
    // Only a single closing slash may follow the address; any path makes it invalid.
    if (rest.substr(slash) != "/") return false;
    rest = rest.substr(0, slash);
  }
  // The last "@" ends the user part, so a password may contain one: "u:p@x@host:80" leaves
  // "host:80".
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  std::string_view host = rest;
  std::string_view port;
  // A bracketed IPv6 address contains colons itself, so the port is looked for only after the "]":
  // "[::1]:3128" gives host "[::1]" and port "3128".
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return false;
    host = rest.substr(0, close + 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return false;
      port = rest.substr(close + 2);
      if (port.empty()) return false;
    }
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string_view::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (port.empty()) return false;
  }
  // At most five digits keeps the number below 100000, so the sum further down cannot overflow. An
  // address without a port leaves `port` empty and passes with number 0.
  if (host.empty() || port.size() > 5) return false;
  for (char c : host) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '?' || c == '#') return false;
  }
  unsigned long number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<unsigned long>(c - '0');
  }
  return number <= 65535;
}

std::optional<std::string> usable_proxy(std::optional<std::string> value) {
  if (!value || value->empty() || !is_proxy_address(*value)) return std::nullopt;
  return value;
}

}  // namespace

ProxySettings proxy_settings_from_environment(const EnvLookup& env) {
  ProxySettings settings;
  // Both fields stay empty, which means a direct connection.
  if (env("REQUEST_METHOD")) return settings;
  auto proxy = usable_proxy(first_set(env, "HTTPS_PROXY", "https_proxy"));
  if (!proxy) proxy = usable_proxy(first_set(env, "ALL_PROXY", "all_proxy"));
  if (proxy) settings.https_proxy = *proxy;
  if (auto no_proxy = first_set(env, "NO_PROXY", "no_proxy")) settings.no_proxy = *no_proxy;
  return settings;
}

ProxySettings proxy_settings_from_environment() {
  return proxy_settings_from_environment([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace qorvex
