#include "core/http/https_url.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

struct Accepted {
  const char* text;
  const char* href;
  const char* host;
  uint16_t port;
};

TEST(HttpsUrl, AcceptsHttpsUrlsInTheirNormalisedForm) {
  const Accepted kCases[] = {
      {"https://example.com", "https://example.com/", "example.com", 443},
      {"HTTPS://EXAMPLE.COM/Path?Q=1", "https://example.com/Path?Q=1", "example.com", 443},
      {"  https://example.com/a \t\n", "https://example.com/a", "example.com", 443},
      {"ht\ttps://exa\nmple.com/", "https://example.com/", "example.com", 443},
      {"https://example.com:443/x", "https://example.com/x", "example.com", 443},
      {"https://example.com:0443/x", "https://example.com/x", "example.com", 443},
      {"https://example.com:8443", "https://example.com:8443/", "example.com", 8443},
      {"https://example.com:/x", "https://example.com/x", "example.com", 443},
      {"https:example.com/x", "https://example.com/x", "example.com", 443},
      {"https:\\\\example.com\\a\\b", "https://example.com/a/b", "example.com", 443},
      {"https://example.com/a/./b/../c", "https://example.com/a/c", "example.com", 443},
      {"https://example.com/a/%2e%2E/b", "https://example.com/b", "example.com", 443},
      {"https://example.com/..", "https://example.com/", "example.com", 443},
      {"https://example.com/a b?c d#e f", "https://example.com/a%20b?c%20d#e%20f", "example.com", 443},
      {"https://example.com/?q='x'", "https://example.com/?q=%27x%27", "example.com", 443},
      {"https://example.com/%41", "https://example.com/%41", "example.com", 443},
      {"https://user:pa ss@example.com/", "https://user:pa%20ss@example.com/", "example.com", 443},
      {"https://a@b@example.com/", "https://a%40b@example.com/", "example.com", 443},
      {"https://ex%41mple.com/", "https://example.com/", "example.com", 443},
      {"https://127.0.0.1:8443/v1", "https://127.0.0.1:8443/v1", "127.0.0.1", 8443},
      {"https://0x7f.1/", "https://127.0.0.1/", "127.0.0.1", 443},
      {"https://2130706433/", "https://127.0.0.1/", "127.0.0.1", 443},
      {"https://[::1]:9000/", "https://[::1]:9000/", "[::1]", 9000},
      {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/", "[::1]", 443},
      {"https://api.qorvex.uz/v1/firmware/latest?channel=STABLE",
       "https://api.qorvex.uz/v1/firmware/latest?channel=STABLE", "api.qorvex.uz", 443},
  };
  for (const auto& c : kCases) {
    auto url = parse_https_url(c.text);
    ASSERT_TRUE(url.ok()) << c.text << ": " << url.error();
    EXPECT_EQ(url->href, c.href) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->port, c.port) << c.text;
  }
}

TEST(HttpsUrl, SeparatesPathAndQueryFromTheFragment) {
  auto url = parse_https_url("https://example.com/a/b?x=1&y=2#frag");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->path_and_query, "/a/b?x=1&y=2");
}

TEST(HttpsUrl, RefusesTextThatIsNoAbsoluteUrl) {
  const char* kInvalid[] = {
      "",
      "   ",
      "example.com",
      "/v1/firmware",
      "//example.com/x",
      "1https://example.com",
      "https://",
      "https:///",
      "https://user@/",
      "https://exa mple.com/",
      "https://exa<mple.com/",
      "https://example.com:65536/",
      "https://example.com:12a/",
      "https://example.com:-1/",
      "https://[::1/",
      "https://[::g]/",
      "https://1.2.3.4.5/",
      "https://256.0.0.1/",
      "https://1.2.3.08/",
      "https://ex%00ample.com/",
      "https://%zz/",
      "https://\xff.example/",
      "http://",
      "http://exa mple.com/",
  };
  for (const char* text : kInvalid) {
    auto url = parse_https_url(text);
    ASSERT_FALSE(url.ok()) << text;
    EXPECT_EQ(url.error(), "INVALID_URL") << text;
  }
}

TEST(HttpsUrl, RefusesEveryOtherSchemeAsInsecure) {
  const char* kInsecure[] = {
      "http://example.com/",
      "HTTP://EXAMPLE.COM/",
      "wss://example.com/socket",
      "ws://example.com/",
      "ftp://example.com/file",
      "file:///etc/passwd",
      "mailto:someone@example.com",
      "data:text/plain,hi",
      "javascript:alert(1)",
      "localhost:8080",
      "https+x://example.com/",
  };
  for (const char* text : kInsecure) {
    auto url = parse_https_url(text);
    ASSERT_FALSE(url.ok()) << text;
    EXPECT_EQ(url.error(), "INSECURE_URL") << text;
  }
}

}  // namespace
}  // namespace qorvex
