#include "base/special_url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qorvex {
namespace {

// One host reader serves both the site check (which needs the kind) and the URL rule of
// outgoing requests (which needs the serialised form), so the table pins both readings of
// each host side by side.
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
      // Domains outside ASCII or with Punycode labels, in the form a browser gives them.
      {"BÜCHER.example", UrlHostKind::kDomain, "xn--bcher-kva.example", "xn--bcher-kva.example"},
      {"XN--80ak6aa92e.com", UrlHostKind::kDomain, "xn--80ak6aa92e.com", "xn--80ak6aa92e.com"},
      {"%D0%9F.com", UrlHostKind::kDomain, "xn--o1a.com", "xn--o1a.com"},
      {"fa\u00df.de", UrlHostKind::kDomain, "xn--fa-hia.de", "xn--fa-hia.de"},  // not "fass.de"
      {"\U0001F4A9.la", UrlHostKind::kDomain, "xn--ls8h.la", "xn--ls8h.la"},
      {"ab--\u00fc.com", UrlHostKind::kDomain, "xn--ab---3ra.com", "xn--ab---3ra.com"},  // hyphens unchecked
      {"example\u3002com", UrlHostKind::kDomain, "example.com", "example.com"},  // ideographic full stop
      {"\uff45\uff58\uff41\uff4d\uff50\uff4c\uff45\uff0e\uff43\uff4f\uff4d", UrlHostKind::kDomain, "example.com",
       "example.com"},
      {"\uff10x\uff17\uff46.\uff11", UrlHostKind::kIpv4, "", "127.0.0.1"},  // full-width digits
      {"xn--a.com", std::nullopt, "", std::nullopt},              // invalid Punycode
      {"xn--ss-ga.com", std::nullopt, "", std::nullopt},          // decodes to a disallowed label
      {"a\uff0fb.com", std::nullopt, "", std::nullopt},           // full-width solidus maps to "/"
      {"a\u2100b.com", std::nullopt, "", std::nullopt},           // "a/c" maps in a "/"
      {"a\u200db.com", std::nullopt, "", std::nullopt},           // zero-width joiner out of context
      {"%FF.com", std::nullopt, "", std::nullopt},                // ill-formed UTF-8
      {"\xD0\x9F.1", std::nullopt, "", std::nullopt},             // last label a number, not an address
      {"xn--80ak6aa92e.0x1", std::nullopt, "", std::nullopt},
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
