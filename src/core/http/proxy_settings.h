// Which proxy the HTTPS client uses, read once from the environment when it is built.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qorvex {

struct ProxySettings {
  std::string https_proxy;  // proxy URL for https requests; empty: connect directly
  std::string no_proxy;     // hosts reached directly, in the NO_PROXY list syntax
};

// Reads one environment variable; nullopt when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// The proxy for https requests is HTTPS_PROXY, else ALL_PROXY (each by its upper-case
// name, the lower-case name only when the upper-case one is unset); an empty value or one
// that is no proxy address counts as unset. NO_PROXY/no_proxy lists the hosts that
// bypass it. When REQUEST_METHOD is set the process runs as a CGI script, where a client
// can plant HTTPS_PROXY through a request header, so no proxy is used at all.
ProxySettings proxy_settings_from_environment(const EnvLookup& env);
ProxySettings proxy_settings_from_environment();

}  // namespace qorvex
