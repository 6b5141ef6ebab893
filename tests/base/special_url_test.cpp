#include "base/special_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorvex {
namespace {

// One host reader serves both the site check (which needs the kind) and the URL rule of
// outgoing requests (which needs the serialised form and refuses more), so the table pins
// both readings of each host side by side.
TEST(SpecialUrlHost, KindAndSerialisedForm) {
  struct Case {
    std::string text;
    std::optional<UrlHostKind> kind;  // nothing: parse_special_url_host refuses it
    std::string domain;
    std::optional<std::string> serialised;  // what serialise_special_url_host gives
  };
  const Case cases[] = {
      {"Example.COM", UrlHostKind::kDomain, "example.com", "example.com"},
      {"ex%41mple.com.", UrlHostKind::kDomain, "example.com.", "example.com."},
      {"0x7f.1", UrlHostKind::kIpv4, "", "127.0.0.1"},
      {"4294967295", UrlHostKind::kIpv4, "", "255.255.255.255"},
      {"[0:0:0:0:0:0:0:1]", UrlHostKind::kIpv6, "", "[::1]"},
      {"XN--80ak6aa92e.com", UrlHostKind::kInternationalDomain, "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
      {"%D0%9F.com", UrlHostKind::kInternationalDomain, "\xD0\x9F.com", "\xD0\x9F.com"},
      // Kinds the site check still sees, which no browser would send anywhere.
      {"%FF.com", UrlHostKind::kInternationalDomain, "\xEF\xBF\xBD.com", std::nullopt},
      {"\xD0\x9F.1", UrlHostKind::kInternationalDomain, "\xD0\x9F.1", std::nullopt},
      {"xn--80ak6aa92e.0x1", UrlHostKind::kInternationalDomain, "xn--80ak6aa92e.0x1", std::nullopt},
      {"example.1", std::nullopt, "", std::nullopt},
      {"1.2.3.256", std::nullopt, "", std::nullopt},
      {"[::g]", std::nullopt, "", std::nullopt},
      {"exa mple.com", std::nullopt, "", std::nullopt},
      {"", std::nullopt, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto host = parse_special_url_host(c.text);
    EXPECT_EQ(serialise_special_url_host(c.text), c.serialised);
    if (!c.kind) {
      EXPECT_FALSE(host.has_value());
      continue;
    }
    ASSERT_TRUE(host.has_value());
    EXPECT_EQ(host->kind, *c.kind);
    EXPECT_EQ(host->domain, c.domain);
  }
}

}  // namespace
}  // namespace qorvex
