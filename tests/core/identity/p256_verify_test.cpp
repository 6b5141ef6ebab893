// Reading DER signatures back and verifying them with the public key.
#include "core/identity/p256_verify.h"

#include "core/identity/p256_signature.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

TEST(P256Verify, AcceptsOnlyTheSignedMessageByItsKey) {
  auto key = generate_scalar();
  auto other = generate_scalar();
  ASSERT_TRUE(key && other);
  auto spki = public_key_spki(*key);
  auto other_spki = public_key_spki(*other);
  auto der = sign_message_der(*key, "qorvex-claim-v1\nself-test");
  ASSERT_TRUE(spki && other_spki && der);

  // Parsing checks the form and hands back the same bytes, so the result can be compared with the
  // input directly.
  const auto parsed = parse_signature_der(*der);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, *der);
  struct Case {
    const char* name;
    std::string spki;
    std::string message;
    bool verifies;
  };
  // The signature is the same in each row and only the key or the message differs. A missing key,
  // or one cut to 90 of its 91 bytes, gives a plain false and no error.
  const std::vector<Case> cases = {
      {"the signed message", *spki, "qorvex-claim-v1\nself-test", true},
      {"another message", *spki, "qorvex-claim-v1\nother", false},
      {"another key", *other_spki, "qorvex-claim-v1\nself-test", false},
      {"no key", "", "qorvex-claim-v1\nself-test", false},
      {"a cut key", spki->substr(0, 90), "qorvex-claim-v1\nself-test", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(verify_signature_der(c.spki, c.message, *der), c.verifies);
  }
}

TEST(P256Verify, ParsesOnlyOneCanonicalSignature) {
  auto key = generate_scalar();
  ASSERT_TRUE(key);
  auto der = sign_message_der(*key, "message");
  ASSERT_TRUE(der);
  // The sequence's length in the long form: the same value, but not DER.
  std::string long_form = "\x30\x81" + der->substr(1);
  // Each text breaks one rule of the form. The last one has a length that fits its two content
  // bytes, so only its tag, 04 where a sequence has 30, is wrong.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"empty", ""},
      {"a byte after it", *der + '\0'},
      {"cut short", der->substr(0, der->size() - 1)},
      {"long-form length", long_form},
      {"not a sequence", "\x04\x02\x01\x01"},
  };
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    // Refusing these keeps one signature to one text; no key is involved at this step.
    EXPECT_FALSE(parse_signature_der(text));
  }
}

}  // namespace
}  // namespace qorvex
