#include "core/http/proxy_settings.h"

#include <gtest/gtest.h>

#include <map>

namespace qorvex {
namespace {

ProxySettings from(std::map<std::string, std::string> env) {
  return proxy_settings_from_environment([env](const char* name) -> std::optional<std::string> {
    auto it = env.find(name);
    if (it == env.end()) return std::nullopt;
    return it->second;
  });
}

TEST(ProxySettings, ChoosesTheHttpsProxyFromTheEnvironment) {
  const struct {
    std::map<std::string, std::string> env;
    const char* proxy;
    const char* no_proxy;
  } kCases[] = {
      {{}, "", ""},
      {{{"HTTPS_PROXY", "http://proxy:3128"}}, "http://proxy:3128", ""},
      {{{"https_proxy", "http://lower:3128"}}, "http://lower:3128", ""},
      {{{"HTTPS_PROXY", "http://upper:1"}, {"https_proxy", "http://lower:2"}}, "http://upper:1", ""},
      // The lower-case name is read only when the upper-case one is not set at all.
      {{{"HTTPS_PROXY", ""}, {"https_proxy", "http://lower:2"}}, "", ""},
      {{{"ALL_PROXY", "socks5h://socks:1080"}}, "socks5h://socks:1080", ""},
      {{{"all_proxy", "proxy:8080"}}, "proxy:8080", ""},
      {{{"HTTPS_PROXY", "http://first:1"}, {"ALL_PROXY", "http://second:2"}}, "http://first:1", ""},
      // An empty or unreadable HTTPS_PROXY falls back to ALL_PROXY.
      {{{"HTTPS_PROXY", ""}, {"ALL_PROXY", "http://all:2"}}, "http://all:2", ""},
      {{{"HTTPS_PROXY", "ftp://nope:21"}, {"ALL_PROXY", "http://all:2"}}, "http://all:2", ""},
      {{{"HTTPS_PROXY", "http://:3128"}}, "", ""},
      {{{"HTTPS_PROXY", "http://proxy:99999"}}, "", ""},
      {{{"HTTPS_PROXY", "http://pro xy:1"}}, "", ""},
      {{{"HTTPS_PROXY", "http://user:pw@proxy:3128/"}}, "http://user:pw@proxy:3128/", ""},
      {{{"HTTPS_PROXY", "http://[::1]:3128"}}, "http://[::1]:3128", ""},
      // Requests to http URLs are never made, so HTTP_PROXY plays no part.
      {{{"HTTP_PROXY", "http://plain:80"}}, "", ""},
      {{{"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "localhost,.corp"}}, "http://p:1", "localhost,.corp"},
      {{{"HTTPS_PROXY", "http://p:1"}, {"no_proxy", "*"}}, "http://p:1", "*"},
      // Inside a CGI request the proxy variables may come from a client: ignore them.
      {{{"REQUEST_METHOD", "GET"}, {"HTTPS_PROXY", "http://p:1"}, {"NO_PROXY", "x"}}, "", ""},
      {{{"REQUEST_METHOD", ""}, {"ALL_PROXY", "http://p:1"}}, "", ""},
  };
  for (const auto& c : kCases) {
    const ProxySettings settings = from(c.env);
    std::string label;
    for (const auto& [k, v] : c.env) label += k + "=" + v + " ";
    EXPECT_EQ(settings.https_proxy, c.proxy) << label;
    EXPECT_EQ(settings.no_proxy, c.no_proxy) << label;
  }
}

}  // namespace
}  // namespace qorvex
