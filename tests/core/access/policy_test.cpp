/*
 * Checks how a page's Content-Security-Policy is assembled and delivered. Each call of
 * served_policy gets a request key, a body, settings, hash sources and a random source, and the
 * returned policy text and body are compared with exact expected strings. Nonces can be predicted
 * because FakeRandom stands in for the random source with a counter, so the order in which numbers
 * are drawn is part of what is tested. The last tests pass a policy to insert_policy_meta and
 * check where the meta element lands in the markup and how its value is escaped.
 */
#include "core/access/policy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qorvex {
namespace {

// The single quotes belong to the value, because CSP writes hash sources quoted and the tests
// compare them verbatim inside the merged policy.
constexpr std::string_view kHashA = "'sha256-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA='";
constexpr std::string_view kHashB = "'sha256-BBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBBB='";
constexpr std::string_view kStyleHash = "'sha256-SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS='";

// The order matters: tests that merge this array expect kHashA before kHashB in script-src.
constexpr PolicyHash kScriptHashes[] = {{PolicyHash::Kind::Script, kHashA},
                                        {PolicyHash::Kind::Script, kHashB}};

// Hands out 1, 2, 3, ... and counts how often it was asked.
struct FakeRandom {
  // Incremented before it is returned, so the first draw gives 1 and the field always equals both
  // the last number handed out and the number of draws.
  int calls = 0;
  // The callable captures this, so it must not outlive the FakeRandom, and copies of it advance
  // the same counter.
  RandomU64 source() {
    return [this] { return static_cast<std::uint64_t>(++calls); };
  }
};

// The switch takes either a flag or a list of directive names. The default false freezes nothing,
// so script-src and style-src may both be extended.
PolicySettings settings_with(std::string policy, PolicyModificationSwitch frozen = false) {
  return PolicySettings{std::move(policy), std::move(frozen)};
}

TEST(ContentSecurityPolicy, IsTheEightDirectiveTextOf272Characters) {
  // The comparison below builds its expected text from the origin constants, so the fixed length
  // also catches an origin that changes length together with the policy.
  EXPECT_EQ(kContentSecurityPolicy.size(), 272u);
  EXPECT_EQ(kContentSecurityPolicy,
            "default-src 'self' ipc: " + std::string(kIpcOrigin) +
                "; img-src 'self' asset: " + std::string(kAssetOrigin) +
                " blob: data:; media-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
                "font-src 'self' data:; script-src 'self'; connect-src ipc: " +
                std::string(kIpcOrigin) + "; worker-src 'self' blob:");
  EXPECT_EQ(program_policy_settings().policy, std::string(kContentSecurityPolicy));
}

// Only script-src may differ from the configured text. The origins are spelled out here rather
// than taken from the constants, which pins their actual values.
TEST(ServedPolicy, MergesScriptHashesAndKeepsEverythingElseInOrder) {
  FakeRandom random;
  const ServedPage served = served_policy("/index.html", "<html></html>", program_policy_settings(),
                                          kScriptHashes, random.source());
  ASSERT_TRUE(served.policy.has_value());
  EXPECT_EQ(*served.policy,
            "default-src 'self' ipc: http://ipc.localhost; "
            "img-src 'self' asset: http://asset.localhost blob: data:; "
            "media-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:; script-src 'self' " +
                std::string(kHashA) + " " + std::string(kHashB) +
                "; connect-src ipc: http://ipc.localhost; worker-src 'self' blob:");
  EXPECT_EQ(served.body, "<html></html>");
  // The body has no nonce placeholder, so no number may be drawn; hashes alone need no randomness.
  EXPECT_EQ(random.calls, 0);
}

// One row of the merge table: the configured policy, the hashes to add in the order given, and the
// exact text that must be sent.
struct MergeCase {
  std::string name;
  std::string policy;
  std::vector<PolicyHash> hashes;
  std::string expected;
};

TEST(ServedPolicy, MergeTable) {
  // A hash goes to the directive of its kind, after the sources already there and after 'self',
  // which is added if absent. So "script-src 'unsafe-eval'" with kHashA becomes "script-src
  // 'unsafe-eval' 'self' " plus the hash, while a policy lacking script-src gets a new one at its
  // end.
  const MergeCase cases[] = {
      {"no hashes leaves the policy as written",
       "script-src 'self'; style-src 'self'",
       {},
       "script-src 'self'; style-src 'self'"},
      {"'self' is appended when missing",
       "script-src 'unsafe-eval'",
       {{PolicyHash::Kind::Script, kHashA}},
       "script-src 'unsafe-eval' 'self' " + std::string(kHashA)},
      {"'self' is not added twice",
       "script-src blob: 'self'",
       {{PolicyHash::Kind::Script, kHashA}},
       "script-src blob: 'self' " + std::string(kHashA)},
      {"a missing directive is created last",
       "default-src 'self'; img-src data:",
       {{PolicyHash::Kind::Script, kHashA}},
       "default-src 'self'; img-src data:; script-src 'self' " + std::string(kHashA)},
      {"style hashes go to style-src",
       "style-src 'unsafe-inline'; script-src 'self'",
       {{PolicyHash::Kind::Style, kStyleHash}, {PolicyHash::Kind::Script, kHashA}},
       "style-src 'unsafe-inline' 'self' " + std::string(kStyleHash) + "; script-src 'self' " +
           std::string(kHashA)},
      {"hashes keep the order they come in",
       "script-src 'self'",
       {{PolicyHash::Kind::Script, kHashB}, {PolicyHash::Kind::Script, kHashA}},
       "script-src 'self' " + std::string(kHashB) + " " + std::string(kHashA)},
      {"white space and empty pieces are tidied",
       "  default-src   'self'\t ipc: ;; script-src 'self' ; ",
       {{PolicyHash::Kind::Script, kHashA}},
       "default-src 'self' ipc:; script-src 'self' " + std::string(kHashA)},
      {"a repeated directive is dropped as the browser ignores it",
       "script-src 'self'; img-src data:; script-src *",
       {{PolicyHash::Kind::Script, kHashA}},
       "script-src 'self' " + std::string(kHashA) + "; img-src data:"},
      {"directive names match whatever their case",
       "Script-Src 'self'",
       {{PolicyHash::Kind::Script, kHashA}},
       "Script-Src 'self' " + std::string(kHashA)},
      {"a directive without sources stays bare",
       "upgrade-insecure-requests; script-src 'self'",
       {},
       "upgrade-insecure-requests; script-src 'self'"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRandom random;
    const ServedPage served =
        served_policy("/index.html", "page", settings_with(c.policy), c.hashes, random.source());
    // Stops before an empty optional is dereferenced. A fatal assertion leaves the whole test, so
    // the rows after a failing one are not run.
    ASSERT_TRUE(served.policy.has_value());
    EXPECT_EQ(*served.policy, c.expected);
  }
}

// Numbers are drawn for all script placeholders first and then for the style ones: the two scripts
// get 1 and 2 although the style element stands between them and gets 3. Page order holds only
// within a kind.
TEST(ServedPolicy, ReplacesNoncePlaceholdersInPageOrder) {
  FakeRandom random;
  const std::string page =
      "<script nonce=\"__QORVEX_SCRIPT_NONCE__\"></script>"
      "<style nonce=\"__QORVEX_STYLE_NONCE__\"></style>"
      "<script nonce=\"__QORVEX_SCRIPT_NONCE__\"></script>";
  const PolicyHash hashes[] = {{PolicyHash::Kind::Script, kHashA}};
  const ServedPage served = served_policy(
      "/index.html", page, settings_with("script-src 'self'; style-src 'self' 'unsafe-inline'"),
      hashes, random.source());
  EXPECT_EQ(
      served.body,
      "<script nonce=\"1\"></script><style nonce=\"3\"></style><script nonce=\"2\"></script>");
  // Nonces come before hashes within a directive, in the order they were drawn.
  EXPECT_EQ(*served.policy, "script-src 'self' 'nonce-1' 'nonce-2' " + std::string(kHashA) +
                                "; style-src 'self' 'unsafe-inline' 'nonce-3'");
  EXPECT_EQ(random.calls, 3);
}

// The largest value, 2^64 - 1, has 20 digits and would print as -1 if it passed through a signed
// type. The policy has no script-src, so one is created behind default-src to carry the nonce.
TEST(ServedPolicy, NonceIsTheWholeUnsigned64BitNumberInDecimal) {
  const ServedPage served =
      served_policy("/a.html", "__QORVEX_SCRIPT_NONCE__", settings_with("default-src 'none'"), {},
                    [] { return UINT64_MAX; });
  EXPECT_EQ(served.body, "18446744073709551615");
  EXPECT_EQ(*served.policy, "default-src 'none'; script-src 'self' 'nonce-18446744073709551615'");
}

// One row of the switch table. The body is expected alongside the policy because a placeholder may
// be replaced only when its directive can receive the nonce.
struct SwitchCase {
  std::string name;
  PolicyModificationSwitch frozen;
  std::string expected_policy;
  std::string expected_body;
};

// A frozen directive gets neither nonces nor hashes, and its placeholders stay in the page. It
// draws no number either: with script-src frozen, the style placeholder receives 1 instead of 2.
// An empty list freezes nothing and acts like false.
TEST(ServedPolicy, ModificationSwitchTable) {
  const std::string page = "__QORVEX_SCRIPT_NONCE__|__QORVEX_STYLE_NONCE__";
  const PolicyHash hashes[] = {{PolicyHash::Kind::Script, kHashA},
                               {PolicyHash::Kind::Style, kStyleHash}};
  const std::string policy = "script-src 'self'; style-src 'unsafe-inline'";
  const SwitchCase cases[] = {
      {"flag off extends both", false,
       "script-src 'self' 'nonce-1' " + std::string(kHashA) +
           "; style-src 'unsafe-inline' 'self' 'nonce-2' " + std::string(kStyleHash),
       "1|2"},
      {"flag on extends nothing", true, policy, page},
      {"empty list extends both", std::vector<std::string>{},
       "script-src 'self' 'nonce-1' " + std::string(kHashA) +
           "; style-src 'unsafe-inline' 'self' 'nonce-2' " + std::string(kStyleHash),
       "1|2"},
      {"list naming script-src", std::vector<std::string>{"script-src"},
       "script-src 'self'; style-src 'unsafe-inline' 'self' 'nonce-1' " + std::string(kStyleHash),
       "__QORVEX_SCRIPT_NONCE__|1"},
      {"list naming style-src", std::vector<std::string>{"style-src"},
       "script-src 'self' 'nonce-1' " + std::string(kHashA) + "; style-src 'unsafe-inline'",
       "1|__QORVEX_STYLE_NONCE__"},
      {"list naming both", std::vector<std::string>{"style-src", "script-src"}, policy, page},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRandom random;
    const ServedPage served = served_policy("/index.html", page, settings_with(policy, c.frozen),
                                            hashes, random.source());
    EXPECT_EQ(*served.policy, c.expected_policy);
    EXPECT_EQ(served.body, c.expected_body);
  }
}

TEST(ServedPolicy, ProgramPolicyWithSwitchSetSendsScriptSrcSelfAlone) {
  FakeRandom random;
  PolicySettings settings = program_policy_settings();
  // Freezes every directive, so the two hashes passed below must leave no trace and the sent text
  // equals the constant.
  settings.frozen_directives = true;
  const ServedPage served =
      served_policy("/index.html", "", settings, kScriptHashes, random.source());
  EXPECT_EQ(*served.policy, kContentSecurityPolicy);
}

// Without a policy the placeholder stays and no number is drawn, yet the body still goes through
// UTF-8 repair: the stray byte 0xFF comes back as U+FFFD, encoded as EF BF BD.
TEST(ServedPolicy, NoPolicySetServesThePageWithoutOneAndUntouched) {
  FakeRandom random;
  const ServedPage served = served_policy("/index.html", "x__QORVEX_SCRIPT_NONCE__\xFF",
                                          PolicySettings{}, kScriptHashes, random.source());
  EXPECT_FALSE(served.policy.has_value());
  EXPECT_EQ(served.body, "x__QORVEX_SCRIPT_NONCE__\xEF\xBF\xBD");
  EXPECT_EQ(random.calls, 0);
}

// C3 announces a two-byte sequence but "(" cannot continue it, so only C3 is replaced and "("
// survives. E2 82 is a three-byte sequence cut short and becomes one replacement character, not
// two. The final four bytes are valid and stay.
TEST(ServedPolicy, InvalidUtf8InAPageBecomesReplacementCharacters) {
  FakeRandom random;
  const ServedPage served =
      served_policy("/index.html", "<p>a\xC3(b\xE2\x82</p>\xF0\x9F\x98\x80",
                    program_policy_settings(), kScriptHashes, random.source());
  EXPECT_EQ(served.body, "<p>a\xEF\xBF\xBD(b\xEF\xBF\xBD</p>\xF0\x9F\x98\x80");
  EXPECT_TRUE(served.policy.has_value());
}

TEST(ServedPolicy, FilesThatAreNotPagesGetTheirBytesAndNoPolicy) {
  FakeRandom random;
  // The explicit length 6 keeps the trailing zero byte, at which a plain C string conversion would
  // stop.
  const std::string bytes = std::string("\x89PNG\xFF\0", 6) + "__QORVEX_SCRIPT_NONCE__";
  // The last two keys are near misses: neither ".htm" nor a bare "/html" counts as a page.
  for (const char* key : {"/assets/index-CJwNQuKZ.js", "/favicon.png", "/index.htm", "/html"}) {
    SCOPED_TRACE(key);
    const ServedPage served =
        served_policy(key, bytes, program_policy_settings(), kScriptHashes, random.source());
    EXPECT_FALSE(served.policy.has_value());
    // Bytes that are not valid UTF-8 must survive here, since repairing them would ruin images and
    // other binary files.
    EXPECT_EQ(served.body, bytes);
  }
  EXPECT_EQ(random.calls, 0);
}

TEST(ServedPolicy, SystemRandomSourceVaries) {
  // Four equal draws from a 64-bit generator mean it is not random at all.
  const std::uint64_t first = system_random_u64();
  bool varied = false;
  // One differing draw out of three is enough. A sound generator repeats the first value three
  // times with a chance of only 2^-192.
  for (int i = 0; i < 3; ++i) varied |= system_random_u64() != first;
  EXPECT_TRUE(varied);
}

struct MetaCase {
  std::string name;
  std::string html;
  std::string expected;
};

// The meta element goes directly behind the head start tag, ahead of anything else in the head,
// since a browser applies such a policy only to content that follows it. If there is no head, one
// is created after the html tag, else after the doctype, else at the very start.
TEST(InsertPolicyMeta, Table) {
  const std::string meta =
      R"(<meta http-equiv="Content-Security-Policy" content="script-src 'self'">)";
  const MetaCase cases[] = {
      {"first inside head", "<!DOCTYPE html><html lang=\"uz\"><head><title>Q</title></head></html>",
       "<!DOCTYPE html><html lang=\"uz\"><head>" + meta + "<title>Q</title></head></html>"},
      {"head with attributes, one quoting \">\"",
       "<html><head data-x=\"a>b\" id='h'><meta charset=\"utf-8\">",
       "<html><head data-x=\"a>b\" id='h'>" + meta + "<meta charset=\"utf-8\">"},
      {"upper-case head", "<HTML><HEAD>\n<TITLE>Q</TITLE>",
       "<HTML><HEAD>" + meta + "\n<TITLE>Q</TITLE>"},
      {"a header element is not the head", "<html><body><header>x</header></body></html>",
       "<html><head>" + meta + "</head><body><header>x</header></body></html>"},
      {"a head in a comment is skipped", "<!-- <head> --><html><head></head>",
       "<!-- <head> --><html><head>" + meta + "</head>"},
      {"no html element: after the doctype", "<!doctype html>\n<body>x</body>",
       "<!doctype html><head>" + meta + "</head>\n<body>x</body>"},
      {"no html element, no doctype: at the start", "<p>x</p>",
       "<head>" + meta + "</head><p>x</p>"},
      {"empty document", "", "<head>" + meta + "</head>"},
  };
  for (const MetaCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(insert_policy_meta(c.html, "script-src 'self'"), c.expected);
  }
}

// The value sits in double quotes, so a raw quote would end the attribute early. Single quotes
// need no escape, which is why 'self' appears unchanged in the other tests.
TEST(InsertPolicyMeta, EscapesTheAttributeValue) {
  EXPECT_EQ(insert_policy_meta("<head>", "a&b \"c\" <d>"),
            "<head><meta http-equiv=\"Content-Security-Policy\" "
            "content=\"a&amp;b &quot;c&quot; &lt;d&gt;\">");
}

TEST(InsertPolicyMeta, CarriesTheServedPolicyIntoThePage) {
  FakeRandom random;
  const ServedPage served =
      served_policy("/index.html", "<!doctype html><html><head></head><body></body></html>",
                    program_policy_settings(), kScriptHashes, random.source());
  const std::string page = insert_policy_meta(served.body, *served.policy);
  EXPECT_NE(page.find("<head><meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                      "'self' ipc: http://ipc.localhost; "),
            std::string::npos);
  // Finding the second hash directly before connect-src shows that the merged policy, not the
  // configured one, reached the page.
  EXPECT_NE(page.find(std::string(kHashB) + "; connect-src"), std::string::npos);
}

}  // namespace
}  // namespace qorvex
