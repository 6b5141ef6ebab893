/*
 * Tests the command layer over the vault store: text commands take and return UTF-8 strings,
 * secret commands take and return base64, and both work on the same items. Successful writes and
 * deletes answer JSON null, as does reading an absent item, while failures carry a SECRET_ code.
 * The commands first guard the native-only item, then check the value, then the name, and only
 * then reach the store. Several tests combine two faults in one call to pin that order.
 */
#include "core/secure/vault_commands.h"

#include "base/base64.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

namespace qorvex {
namespace {

using testing::VaultTest;

bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Turns a result into comparable text, so an unexpected success shows up as "(ok)" in the failure
// message and error() is never asked of a result that has none.
std::string error_of(const CommandResult& result) { return result.ok() ? "(ok)" : result.error(); }

TEST_F(VaultTest, CommandsReadNullForItemsNeverWritten) {
  EXPECT_EQ(*vault_read(store_, "support-outbox"), Json(nullptr));
  EXPECT_EQ(*secret_get(store_, "pairing-credential"), Json(nullptr));
  // Deleting an item that was never written is a success, not an error.
  EXPECT_EQ(*secret_delete(store_, "pairing-credential"), Json(nullptr));
}

TEST_F(VaultTest, TextsAndSecretsRoundTripIncludingEmptyOnes) {
  // Characters of two, three and four UTF-8 bytes, then a NUL in the middle, kept by the explicit
  // length of 3. Stopping at the NUL would return just "a".
  const std::string kTexts[] = {"", "outbox", "Sal\xc3\xb6m \xe2\x82\xac \xf0\x9f\x98\x80", std::string("a\0b", 3)};
  for (const auto& text : kTexts) {
    ASSERT_EQ(*vault_write(store_, "support-outbox", text), Json(nullptr));
    auto back = vault_read(store_, "support-outbox");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Json(text));
  }
  // "AA==" is a single zero byte, which must not be confused with an empty value. The 300 bytes of
  // 0xFF are not valid UTF-8 and show that secrets are treated as raw bytes.
  const std::string kValues[] = {"", "AA==", "3q2+7w==", base64_encode(std::string(300, '\xff'))};
  for (const auto& value : kValues) {
    ASSERT_EQ(*secret_set(store_, "pending-claim-code", value), Json(nullptr)) << value;
    auto back = secret_get(store_, "pending-claim-code");
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Json(value)) << "empty bytes read back as \"\", never null";
  }
}

TEST_F(VaultTest, NameAndAccountAreOneKeySpace) {
  ASSERT_TRUE(vault_write(store_, "shared", "h\xc3\xa9llo").ok());
  EXPECT_EQ(*secret_get(store_, "shared"), Json(base64_encode("h\xc3\xa9llo")));

  ASSERT_TRUE(secret_set(store_, "shared", base64_encode("plain text")).ok());
  EXPECT_EQ(*vault_read(store_, "shared"), Json("plain text"));

  // 0xFF cannot start a UTF-8 character, so the text command reports the item as corrupt. The
  // secret command still returns the same bytes, so the failed text read has not altered or
  // removed them.
  ASSERT_TRUE(secret_set(store_, "shared", base64_encode("\xff\xfe not utf-8")).ok());
  EXPECT_EQ(error_of(vault_read(store_, "shared")), "SECRET_CORRUPT");
  EXPECT_EQ(*secret_get(store_, "shared"), Json(base64_encode("\xff\xfe not utf-8")));

  ASSERT_TRUE(secret_delete(store_, "shared").ok());
  EXPECT_EQ(*vault_read(store_, "shared"), Json(nullptr));
}

TEST_F(VaultTest, EveryCommandRefusesTheNativeOnlyItemFirst) {
  // Stored through secure_write because the commands refuse this name; the store itself does not
  // apply the guard.
  ASSERT_TRUE(secure_write(store_, "installation-private-key", "key").ok());
  const std::string name = "installation-private-key";
  // One byte over the limit. This text and the malformed base64 below would each fail a later
  // check, so getting SECRET_NATIVE_ONLY shows that the guard runs first.
  const std::string too_long(kMaxVaultTextBytes + 1, 'x');
  EXPECT_EQ(error_of(vault_read(store_, name)), "SECRET_NATIVE_ONLY");
  EXPECT_EQ(error_of(vault_write(store_, name, too_long)), "SECRET_NATIVE_ONLY");
  EXPECT_EQ(error_of(secret_get(store_, name)), "SECRET_NATIVE_ONLY");
  EXPECT_EQ(error_of(secret_set(store_, name, "not base64!")), "SECRET_NATIVE_ONLY");
  EXPECT_EQ(error_of(secret_delete(store_, name)), "SECRET_NATIVE_ONLY");
  EXPECT_EQ(**secure_read(store_, name), "key") << "the item must survive";

  // Look-alikes are not the native item: one is an ordinary item, one breaks the name rule.
  EXPECT_TRUE(vault_write(store_, "installation-private-key-2", "x").ok());
  EXPECT_EQ(error_of(vault_write(store_, "Installation-private-key", "x")), "SECRET_INVALID_ACCOUNT");
}

TEST_F(VaultTest, ChecksRunInOrderAndReportTheFirstFailure) {
  // A name of 65 characters breaks the name rule by one. Paired with a bad value, the value's
  // error wins: "AA=" gives SECRET_INVALID_VALUE, and the name is reported only once the value
  // passes.
  const std::string bad_name(65, 'a');
  const struct {
    CommandResult result;
    const char* expected;
  } kCases[] = {
      {vault_read(store_, bad_name), "SECRET_INVALID_ACCOUNT"},
      {secret_get(store_, "Bad"), "SECRET_INVALID_ACCOUNT"},
      {secret_delete(store_, "bad name"), "SECRET_INVALID_ACCOUNT"},
      {vault_write(store_, bad_name, "fits"), "SECRET_INVALID_ACCOUNT"},
      {vault_write(store_, bad_name, std::string(kMaxVaultTextBytes + 1, 'x')), "SECRET_TOO_LARGE"},
      {secret_set(store_, bad_name, "AA=="), "SECRET_INVALID_ACCOUNT"},
      {secret_set(store_, bad_name, "AA="), "SECRET_INVALID_VALUE"},
      {secret_set(store_, bad_name, base64_encode(std::string(kMaxSecretBytes + 1, 'x'))), "SECRET_TOO_LARGE"},
      {secret_set(store_, "ok", "A==="), "SECRET_INVALID_VALUE"},
  };
  for (const auto& c : kCases) EXPECT_EQ(error_of(c.result), c.expected);
  // The case using this valid name had a bad value, so nothing may have been written.
  EXPECT_FALSE(std::filesystem::exists(item_file("ok")));
}

TEST_F(VaultTest, RefusesBase64ThatIsNotCanonicalWithTheBareCode) {
  // Missing padding, stray whitespace, the URL-safe alphabet, and padding that is too long or
  // followed by more data. "QR==" is subtler: R is 17, binary 010001, and its last four bits
  // belong to no byte. They must be zero, as in "QQ==", so that each value has one spelling.
  const char* kRefused[] = {"QQ", "QQ==\n", "Q Q==", "-_8=", "QR==", "Q===", "QQ==QQ==", "QQ=A"};
  for (const char* value : kRefused) {
    EXPECT_EQ(error_of(secret_set(store_, "pending-claim-request", value)), "SECRET_INVALID_VALUE") << value;
  }
  EXPECT_FALSE(std::filesystem::exists(item_file("pending-claim-request")));
}

TEST_F(VaultTest, TextLimitCountsUtf8BytesInclusive) {
  EXPECT_EQ(*vault_write(store_, "big", std::string(kMaxVaultTextBytes, 'x')), Json(nullptr));
  EXPECT_EQ(error_of(vault_write(store_, "big", std::string(kMaxVaultTextBytes + 1, 'x'))), "SECRET_TOO_LARGE");
  // 16,777,216 three-byte characters are exactly at the limit.
  std::string euros;
  euros.reserve(kMaxVaultTextBytes);
  // The limit counts bytes, not characters: each euro sign takes three, so this fills it exactly.
  // The assertion below would catch a limit that is no longer divisible by 3.
  for (std::size_t i = 0; i < kMaxVaultTextBytes / 3; ++i) euros += "\xe2\x82\xac";
  ASSERT_EQ(euros.size(), kMaxVaultTextBytes);
  EXPECT_EQ(*vault_write(store_, "euros", euros), Json(nullptr));
  auto back = vault_read(store_, "euros");
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->get_ref<const std::string&>().size(), kMaxVaultTextBytes);
}

TEST_F(VaultTest, SecretLimitCountsDecodedBytesInclusive) {
  // The base64 text is about a third longer than the bytes it encodes, so accepting it proves that
  // the limit applies after decoding.
  EXPECT_EQ(*secret_set(store_, "limit", base64_encode(std::string(kMaxSecretBytes, '\x01'))), Json(nullptr));
  auto back = secret_get(store_, "limit");
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, Json(base64_encode(std::string(kMaxSecretBytes, '\x01'))));
  EXPECT_EQ(error_of(secret_set(store_, "limit", base64_encode(std::string(kMaxSecretBytes + 1, '\x01')))),
            "SECRET_TOO_LARGE");
}

TEST_F(VaultTest, DeleteRemovesTheItemAndRepeatsHarmlessly) {
  ASSERT_TRUE(secret_set(store_, "pairing-credential", "AQID").ok());
  ASSERT_TRUE(secure_exists(store_, "pairing-credential"));
  EXPECT_EQ(*secret_delete(store_, "pairing-credential"), Json(nullptr));
  EXPECT_FALSE(secure_exists(store_, "pairing-credential"));
  // The second delete finds nothing and still answers null, so a caller may safely repeat it.
  EXPECT_EQ(*secret_delete(store_, "pairing-credential"), Json(nullptr));
  EXPECT_EQ(*secret_get(store_, "pairing-credential"), Json(nullptr));
}

TEST_F(VaultTest, ADeleteThatCannotRemoveIsAWriteFailure) {
  // A folder with content cannot be removed like a single file, which forces the delete to fail.
  std::filesystem::create_directories(item_file("stuck") / "inside");
  auto result = secret_delete(store_, "stuck");
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(starts_with(result.error(), "SECRET_WRITE_FAILED: ")) << result.error();
}

TEST_F(VaultTest, CommandsPassStoreErrorsThrough) {
  write_item_file("damaged", "garbage");
  EXPECT_TRUE(starts_with(error_of(vault_read(store_, "damaged")), "SECRET_UNPROTECT_FAILED: "));
  EXPECT_TRUE(starts_with(error_of(secret_get(store_, "damaged")), "SECRET_UNPROTECT_FAILED: "));
  // From here on each protect call fails, so the two writes get past the command checks and return
  // the store's error text unchanged.
  protector_.fail_protect = true;
  EXPECT_EQ(error_of(vault_write(store_, "x", "y")), "SECRET_PROTECT_FAILED: fake failure");
  EXPECT_EQ(error_of(secret_set(store_, "x", "AA==")), "SECRET_PROTECT_FAILED: fake failure");
}

}  // namespace
}  // namespace qorvex
