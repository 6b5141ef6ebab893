/*
 * Checks what next_hop carries from one request to the next after a redirect: the method, the body
 * with its content headers, and the headers that hold credentials. Tables pin is_credential_header
 * and same_origin by themselves, then next_hop runs for single hops within one origin and for a
 * chain that leaves the origin and comes back. In the chain each result is the input of the next
 * call, so a header dropped once is gone for the later hops.
 */
#include "core/http/redirect_hop.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

// A text that does not parse fails the test but still yields an empty HttpsUrl, so no missing
// value is read.
HttpsUrl url(const char* text) {
  auto parsed = parse_https_url(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.ok() ? *parsed : HttpsUrl{};
}

std::vector<std::string> names(const HttpHeaders& headers) {
  std::vector<std::string> out;
  for (const auto& [name, value] : headers) out.push_back(name);
  return out;
}

TEST(RedirectHop, CredentialHeaders) {
  // Names match whole and regardless of letter case, but the prefix x-qorvex- is enough by itself:
  // "x-qorvex-" counts, while "x-qorvex" without the last dash does not.
  const struct {
    const char* name;
    bool credential;
  } kCases[] = {
      {"Authorization", true},       {"authorization", true},      {"Cookie", true},
      {"COOKIE", true},              {"Proxy-Authorization", true}, {"x-qorvex-proof", true},
      {"X-Qorvex-Timestamp", true},  {"X-QORVEX-KEY", true},        {"x-qorvex-", true},
      {"x-qorvex", false},           {"x-qorvexproof", false},      {"xx-qorvex-proof", false},
      {"Authorization2", false},     {"Set-Cookie", false},         {"Accept", false},
      {"Content-Type", false},       {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_credential_header(c.name), c.credential) << c.name;
}

TEST(RedirectHop, OriginIsHostAndPort) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } kCases[] = {
      {"https://api.example.com/a", "https://api.example.com/b?x=1", true},
      {"https://API.example.com/", "https://api.example.com:443/", true},
      {"https://api.example.com/", "https://api.example.com:8443/", false},
      {"https://api.example.com/", "https://cdn.example.com/", false},
      {"https://example.com/", "https://api.example.com/", false},
      {"https://127.0.0.1/", "https://localhost/", false},
      {"https://user:pw@api.example.com/", "https://api.example.com/", true},
  };
  for (const auto& c : kCases) EXPECT_EQ(same_origin(url(c.a), url(c.b)), c.same) << c.a << " " << c.b;
}

TEST(RedirectHop, MethodAndBodyAfterEachStatus) {
  // 303 turns POST, PUT, DELETE and PATCH into GET, 301 and 302 do so for POST alone, and 300, 307
  // and 308 keep the method. The body is lost exactly where the method changes.
  const struct {
    int status;
    const char* method;
    const char* next_method;
    bool keeps_body;
  } kCases[] = {
      {301, "POST", "GET", false},   {302, "POST", "GET", false},    {303, "POST", "GET", false},
      {303, "PUT", "GET", false},    {303, "DELETE", "GET", false},  {303, "PATCH", "GET", false},
      {303, "GET", "GET", true},     {303, "HEAD", "HEAD", true},    {301, "PUT", "PUT", true},
      {302, "PATCH", "PATCH", true}, {302, "DELETE", "DELETE", true}, {307, "POST", "POST", true},
      {308, "POST", "POST", true},   {307, "PUT", "PUT", true},      {300, "POST", "POST", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.status << " " << c.method);
    const RedirectHop from{c.method, url("https://api.example.com/a"),
                           {{"content-type", "application/json"}, {"Content-Encoding", "gzip"}, {"X-Other", "1"}},
                           std::string("payload")};
    const RedirectHop next = next_hop(from, c.status, url("https://api.example.com/b"));
    EXPECT_EQ(next.method, c.next_method);
    EXPECT_EQ(next.url.href, "https://api.example.com/b");
    EXPECT_EQ(next.body.has_value(), c.keeps_body);
    // When the body goes, both content headers must go with it, whatever the case of their names.
    EXPECT_EQ(names(next.headers), c.keeps_body ? names(from.headers) : std::vector<std::string>{"X-Other"});
  }
}

TEST(RedirectHop, CredentialsStayBehindOnceTheChainLeavesTheFirstOrigin) {
  const HttpHeaders sent = {{"Authorization", "Bearer t"}, {"x-qorvex-proof", "p"}, {"Cookie", "c=1"},
                            {"Proxy-Authorization", "Basic x"}, {"X-Other", "1"}};
  RedirectHop hop{"GET", url("https://api.example.com/a"), sent, std::nullopt};

  hop = next_hop(hop, 302, url("https://api.example.com/b"));
  EXPECT_EQ(hop.headers, sent) << "same origin keeps everything";

  hop = next_hop(hop, 307, url("https://cdn.example.com/c"));
  EXPECT_EQ(names(hop.headers), std::vector<std::string>{"X-Other"});

  // The hop passed in no longer holds the credentials, so returning to the first origin cannot
  // bring them back.
  hop = next_hop(hop, 307, url("https://api.example.com/d"));
  EXPECT_EQ(names(hop.headers), std::vector<std::string>{"X-Other"}) << "back at the first origin: still dropped";
}

}  // namespace
}  // namespace qorvex
