#include "core/http/proxy_request.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

ProxyRequestArgs args(std::string method, std::string url, Headers headers = {}) {
  ProxyRequestArgs a;
  a.method = std::move(method);
  a.url = std::move(url);
  a.headers = std::move(headers);
  return a;
}

std::string outcome(const ProxyRequestArgs& a) {
  auto request = build_proxy_request(a);
  return request.ok() ? "ok" : request.error();
}

// Each check runs before the next, so a request with several faults reports the first.
TEST(ProxyRequestChecks, RefuseTheFirstFaultInOrder) {
  const std::string kUrl = "https://cloud.example/v1/items";
  ProxyRequestArgs broken_body = args("POST", kUrl);
  broken_body.body_base64 = "not base64!";
  // Over-long texts are refused by the checks, never handed on to the transport.
  const std::string kLongestUrl = kUrl + "/" + std::string(kMaxUrlBytes - kUrl.size() - 1, 'p');
  const std::string kLongestMethod(kMaxMethodBytes, 'M');
  ProxyRequestArgs everything_broken = args("bad method", "http://cloud.example/", {{"bad name", "x"}});
  everything_broken.body_base64 = "%%%";
  struct Case {
    const char* what;
    ProxyRequestArgs request;
    std::string expected;
  };
  const Case kCases[] = {
      {"no url at all", args("GET", "no url"), "INVALID_URL"},
      {"empty url", args("GET", ""), "INVALID_URL"},
      {"relative url", args("GET", "/v1/items"), "INVALID_URL"},
      {"http url", args("GET", "http://cloud.example/"), "INSECURE_URL"},
      {"http url before a bad method and header", everything_broken, "INSECURE_URL"},
      {"ftp url", args("GET", "ftp://cloud.example/"), "INSECURE_URL"},
      {"url of the longest length", args("GET", kLongestUrl), "ok"},
      {"url one byte longer", args("GET", kLongestUrl + "p"), "INVALID_URL"},
      {"url of 64 MiB", args("GET", kLongestUrl + std::string(64 << 20, 'p')), "INVALID_URL"},
      {"over-long http url", args("GET", "http://cloud.example/" + std::string(kMaxUrlBytes, 'p')), "INVALID_URL"},
      {"method of the longest length", args(kLongestMethod, kUrl), "ok"},
      {"method one byte longer", args(kLongestMethod + "M", kUrl), "INVALID_METHOD"},
      {"empty method", args("", kUrl), "INVALID_METHOD"},
      {"blank inside method", args("GE T", kUrl), "INVALID_METHOD"},
      {"method with a colon", args("GET:", kUrl), "INVALID_METHOD"},
      {"method outside ASCII", args("G\xc3\x89T", kUrl), "INVALID_METHOD"},
      {"bad method before a bad header", args("G T", kUrl, {{"a b", "x"}}), "INVALID_METHOD"},
      {"extension method", args("purge", kUrl), "ok"},
      {"token punctuation in method", args("M!#$%&'*+-.^_`|~1", kUrl), "ok"},
      {"blank in header name", args("GET", kUrl, {{"X Name", "v"}}), "INVALID_HEADER"},
      {"colon in header name", args("GET", kUrl, {{"X-Name:", "v"}}), "INVALID_HEADER"},
      {"empty header name", args("GET", kUrl, {{"", "v"}}), "INVALID_HEADER"},
      {"line feed in value", args("GET", kUrl, {{"X-A", "a\nb"}}), "INVALID_HEADER"},
      {"carriage return in value", args("GET", kUrl, {{"X-A", "a\rb"}}), "INVALID_HEADER"},
      {"NUL in value", args("GET", kUrl, {{"X-A", std::string("a\0b", 3)}}), "INVALID_HEADER"},
      {"DEL in value", args("GET", kUrl, {{"X-A", "a\x7f"}}), "INVALID_HEADER"},
      {"second header bad", args("GET", kUrl, {{"X-A", "ok"}, {"X-B", "\x01"}}), "INVALID_HEADER"},
      {"tab, empty and non-ASCII values", args("GET", kUrl, {{"X-A", "a\tb"}, {"X-B", ""}, {"X-C", "S\xc3\xb6z"}}), "ok"},
      {"bad base64 body", broken_body, "INVALID_BODY"},
  };
  for (const auto& c : kCases) EXPECT_EQ(outcome(c.request), c.expected) << c.what;
}

TEST(ProxyRequestChecks, MethodIsUpperCasedAndHeaderNamesLowerCasedLastWins) {
  auto request = build_proxy_request(
      args("patch", "HTTPS://Cloud.Example/a?b=1", {{"X-Trace", "1"}, {"Accept", "text/plain"}, {"x-TRACE", "2"}}));
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->method, "PATCH");
  EXPECT_EQ(request->url.href, "https://cloud.example/a?b=1");
  EXPECT_EQ(request->headers, (HttpHeaders{{"accept", "text/plain"}, {"x-trace", "2"}}));
  EXPECT_FALSE(request->body.has_value());
}

// A long list of pairs that repeat a few names: each name is sent once, with its last value,
// in the order of the last pairs.
TEST(ProxyRequestChecks, ManyRepeatedHeadersKeepTheLastOfEachName) {
  Headers pairs;
  for (int i = 0; i < 100000; ++i) pairs.emplace_back(i % 2 == 0 ? "X-Even" : "x-odd", std::to_string(i));
  pairs.emplace_back("X-EVEN", "last");
  auto request = build_proxy_request(args("GET", "https://cloud.example/", pairs));
  ASSERT_TRUE(request.ok()) << request.error();
  EXPECT_EQ(request->headers, (HttpHeaders{{"x-odd", "99999"}, {"x-even", "last"}}));
}

TEST(ProxyRequestChecks, TimeoutIsClampedAndDefaultsToTwentySeconds) {
  using std::chrono::milliseconds;
  const std::pair<std::optional<uint64_t>, milliseconds> kCases[] = {
      {std::nullopt, milliseconds(20000)}, {0, milliseconds(1000)},         {999, milliseconds(1000)},
      {1000, milliseconds(1000)},          {45000, milliseconds(45000)},    {120000, milliseconds(120000)},
      {500000, milliseconds(120000)},      {UINT64_MAX, milliseconds(120000)},
  };
  for (const auto& [given, expected] : kCases) {
    ProxyRequestArgs a = args("GET", "https://cloud.example/");
    a.timeout_ms = given;
    auto request = build_proxy_request(a);
    ASSERT_TRUE(request.ok());
    EXPECT_EQ(request->total_timeout, expected) << (given ? std::to_string(*given) : "absent");
  }
}

TEST(ProxyRequestChecks, TextBodyWinsOverBase64WhichIsThenNotChecked) {
  struct Case {
    std::optional<std::string> body, body_base64;
    std::optional<std::string> sent;  // nullopt: no body
    std::string error;
  };
  const Case kCases[] = {
      {"", "%%% broken", "", ""},
      {"{\"a\":1}", "aGVsbG8=", "{\"a\":1}", ""},
      {"S\xc3\xb6z", std::nullopt, "S\xc3\xb6z", ""},
      {std::nullopt, "aGVsbG8=", "hello", ""},
      {std::nullopt, "", "", ""},
      {std::nullopt, "aGVsbG8", std::nullopt, "INVALID_BODY"},
      {std::nullopt, "aGVs bG8=", std::nullopt, "INVALID_BODY"},
      {std::nullopt, "aGVsbG8_", std::nullopt, "INVALID_BODY"},
      {std::nullopt, std::nullopt, std::nullopt, ""},
  };
  for (const auto& c : kCases) {
    ProxyRequestArgs a = args("POST", "https://cloud.example/");
    a.body = c.body;
    a.body_base64 = c.body_base64;
    auto request = build_proxy_request(a);
    if (!c.error.empty()) {
      EXPECT_EQ(request.ok() ? "ok" : request.error(), c.error) << *c.body_base64;
      continue;
    }
    ASSERT_TRUE(request.ok()) << request.error();
    EXPECT_EQ(request->body, c.sent);
  }
}

}  // namespace
}  // namespace qorvex
