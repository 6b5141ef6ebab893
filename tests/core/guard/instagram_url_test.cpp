// The expected hosts below are what Node's URL class (a WHATWG URL parser) gives for the
// same text; the few places where this parser stops short of it are marked.
#include "core/guard/instagram_url.h"
#include "core/guard/url_host.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// Feeds raw text to the parser and checks the host it gives, including odd slashes, user names,
// ports, escapes and stray control characters. A host whose last label looks like a number must be
// a full IPv4 address, so instagram.com.09 is refused.
TEST(ParseHttpUrlHost, ReadsHostsAsBrowsersDo) {
  struct Case {
    std::string text;
    const char* host;  // nullptr: not an http(s) URL; "!" prefix: an IP address
  };
  const Case cases[] = {
      {"https://www.instagram.com/p/abc", "www.instagram.com"},
      {"HTTP://WWW.INSTAGRAM.COM", "www.instagram.com"},
      {"https:instagram.com", "instagram.com"},
      {"https:\\\\instagram.com\\x", "instagram.com"},
      {"https:///instagram.com", "instagram.com"},
      {"https://user:pw@instagram.com", "instagram.com"},
      {"https://instagram.com@evil.example", "evil.example"},
      {"https://evil.example@instagram.com", "instagram.com"},
      {"https://instagram.com@", nullptr},
      {"https://@instagram.com", "instagram.com"},
      {"https://instagram.com:443/", "instagram.com"},
      {"https://instagram.com:", "instagram.com"},
      {"https://instagram.com:0000443", "instagram.com"},
      {"https://instagram.com:65536", nullptr},
      {"https://instagram.com:8a", nullptr},
      {"https://%69nstagram.com", "instagram.com"},
      {"https://instagram%2ecom", "instagram.com"},
      {"https://instagram.com%2f", nullptr},
      {"https://insta%gram.com", nullptr},
      {"https://instagram.com%00", nullptr},
      {"https://instagram.com^", nullptr},
      {"https://insta gram.com", nullptr},
      {" \x01https://instagram.com\x01 ", "instagram.com"},
      {"https://ins\ttagram.com", "instagram.com"},
      {"https://instagram.com.", "instagram.com."},
      {"http://INSTAGRAM.com.", "instagram.com."},
      {"https://a..instagram.com", "a..instagram.com"},
      {"https://instagram.com/ path", "instagram.com"},
      {"https://instagram.com.1", nullptr},
      {"https://instagram.com.0x1", nullptr},
      {"https://instagram.com.09", nullptr},
      {"https://instagram.com.0x", nullptr},
      {"https://1.2.3.4", "!ipv4"},
      {"https://0x7f.1", "!ipv4"},
      {"https://4294967295", "!ipv4"},
      {"https://4294967296", nullptr},
      {"https://1.2.3.256", nullptr},
      {"https://[::1]", "!ipv6"},
      {"https://[::1", nullptr},
      {"https://", nullptr},
      {"https://?x", nullptr},
      {"ftp://instagram.com", nullptr},
      {"javascript:instagram.com", nullptr},
      {"instagram.com", nullptr},
      {"1https://instagram.com", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_http_url_host(c.text);
    // Must come before the std::string below, which may not be built from a null pointer.
    if (!c.host) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    // Ends the test on failure, since got is dereferenced next.
    ASSERT_TRUE(got.has_value());
    const std::string expected = c.host;
    // For IP addresses only the kind is compared, not the address itself.
    if (expected == "!ipv4") {
      EXPECT_EQ(got->host.kind, UrlHostKind::kIpv4);
    } else if (expected == "!ipv6") {
      EXPECT_EQ(got->host.kind, UrlHostKind::kIpv6);
    } else {
      EXPECT_EQ(got->host.kind, UrlHostKind::kDomain);
      EXPECT_EQ(got->host.domain, expected);
    }
  }
}

TEST(ParseHttpUrlHost, ConvertsInternationalDomainsToTheirAsciiForm) {
  // An encoded label passes through in lower case, full-width letters become plain ASCII, and a
  // Cyrillic label is turned into its "xn--" form.
  const struct {
    std::string text;
    std::string host;
  } cases[] = {
      {"https://xn--80ak6aa92e.instagram.com", "xn--80ak6aa92e.instagram.com"},
      {"https://XN--80AK6AA92E.instagram.com", "xn--80ak6aa92e.instagram.com"},
      {"https://\uff49\uff4e\uff53\uff54\uff41\uff47\uff52\uff41\uff4d.com", "instagram.com"},
      {"https://\u043f\u0440\u0438\u043c\u0435\u0440.instagram.com", "xn--e1afmkfd.instagram.com"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = parse_http_url_host(c.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->host.kind, UrlHostKind::kDomain);
    EXPECT_EQ(got->host.domain, c.host);
  }
}

// Judges text as it stands in an address bar, so the scheme may be missing: "instagram.com/p/xyz"
// counts here, although parse_http_url_host refuses a bare host. White space is dropped at the
// ends but rejected inside, which rules out search phrases such as "instagram.com is great". That
// covers a tab as well, which the host parser on its own would skip.
TEST(IsInstagramUrl, Table) {
  struct Case {
    std::string text;
    bool instagram;
  };
  // The host must be instagram.com or end in ".instagram.com": notinstagram.com lacks the dot, and
  // instagram.com.evil.example has the name at the wrong end. One closing dot is accepted, two are
  // not. A scheme other than http or https refuses the text even if the host fits.
  const Case cases[] = {
      {"instagram.com", true},
      {"instagram.com/p/xyz", true},
      {"www.instagram.com/reels/", true},
      {"l.instagram.com/?u=x", true},
      {"http://instagram.com/explore", true},
      {"https://www.instagram.com/?hl=en", true},
      {"HTTPS://Instagram.Com/Direct", true},
      {"INSTAGRAM.COM", true},
      {"instagram.com#frag", true},
      {"instagram.com:8080/p", true},
      {"m.instagram.com:443", true},
      {"user@instagram.com", true},
      {"  https://instagram.com/  ", true},
      {"\u00a0instagram.com\u3000", true},  // Unicode white space at the ends
      {"\u2003instagram.com\u2029", true},
      // The fully qualified form names the same site (Node's host keeps the dot).
      {"instagram.com.", true},
      {"www.instagram.com./x", true},
      {"instagram.com..", false},
      {"instagram.com is great", false},
      {"instagram.com\tx", false},
      {"instagram.com\u00a0x", false},
      {"instagram.com?q=a b", false},
      {"", false},
      {"   ", false},
      {"instagram", false},
      {"instagram.com.evil.example", false},
      {"notinstagram.com", false},
      {"instagram.community", false},
      {"evil.example/instagram.com", false},
      {"evil.example/?u=https://instagram.com", false},
      {"instagram.com@evil.example", false},
      {"ftp://instagram.com", false},
      {"wss://instagram.com", false},
      {"file://instagram.com", false},
      {"chrome://settings", false},
      {"about:blank", false},
      {"https://instagram.com:99999", false},
      // Hosts outside ASCII are judged by the form a browser maps them to.
      {"\uff49\uff4e\uff53\uff54\uff41\uff47\uff52\uff41\uff4d.com", true},
      {"instagram\u3002com", true},
      {"xn--80ak6aa92e.instagram.com", true},
      {"INSTAGRAM\uff0eCOM/p", true},
      {"xn--a.instagram.com", false},          // invalid Punycode: no URL at all
      {"instagram\uff0fcom", false},          // full-width solidus maps to "/" in the host
      {"\u0456nstagram.com", false},          // Cyrillic i: another site
      {std::string("instagram.com\xFF"), false},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, as all rows share one check.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_instagram_url(c.text), c.instagram);
  }
}

}  // namespace
}  // namespace qorvex
