/*
 * Checks how the installation's id and signing key are created, kept, reported and used, with a
 * vault on disk as the only state between calls. Tests plant items through put, or raw damaged
 * files through write_item_file, then call identity_current, identity_existing_id or identity_sign
 * and compare both the result and the files left behind. Of these calls only identity_current may
 * create items, and the tests hold it to never replacing one that is already stored. Signatures
 * are checked with OpenSSL against the public key that identity_current reports.
 */
#include "core/identity/installation_identity.h"

#include "core/identity/p256_key.h"
#include "core/secure/vault_fixture.h"
#include "base/base64.h"
#include "p256_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <thread>
#include <vector>

namespace qorvex {
namespace {

using identity_test::openssl_verifies;
using testing::VaultTest;

// The "(ok) " prefix makes an unexpected success differ from the expected error text and shows the
// returned value in the failure message.
std::string error_of(const CommandResult& result) { return result.ok() ? "(ok) " + result->dump() : result.error(); }

// A version 4 UUID in the form the code itself creates; the rules for stored ids are wider and
// also take other texts of 16 to 128 bytes.
const std::string kValidId = "3f1c2b9e-5d7a-4c1e-9b2f-0a6d8e4c7b21";
const std::string kKey(32, '\x42');

// Tests compare whole snapshots of the vault directory, so an added, changed or removed item shows
// up even when the call under test reports nothing about it.
class IdentityTest : public VaultTest {
 protected:
  // Every item file of the vault with its bytes as they lie on disk.
  std::map<std::string, std::string> vault_files() const {
    std::map<std::string, std::string> files;
    // A vault that was never written has no directory, and directory_iterator would throw on it;
    // an empty map stands for that state.
    if (!std::filesystem::exists(vault_dir())) return files;
    for (const auto& entry : std::filesystem::directory_iterator(vault_dir())) {
      const std::string name = entry.path().stem().string();
      files[name] = read_item_file(name);
    }
    return files;
  }
  // ASSERT_TRUE leaves only this helper when the write fails: the failure is recorded, but the
  // calling test runs on.
  void put(std::string_view item, const std::string& bytes) { ASSERT_TRUE(secure_write(store_, item, bytes).ok()); }
  std::string public_key_of(const std::string& stored_key) {
    // Both results are dereferenced unchecked, so stored_key must be a valid key of 24 to 32
    // bytes.
    return *public_key_base64(*parse_stored_scalar(stored_key));
  }
};

TEST_F(IdentityTest, EmptyVaultGetsOneIdAndKeyThatLaterCallsKeep) {
  // An empty vault is a success with a JSON null, not an error, and asking for the id must not
  // create one.
  EXPECT_EQ(*identity_existing_id(store_), Json(nullptr));
  auto first = identity_current(store_);
  ASSERT_TRUE(first.ok()) << first.error();
  const std::string id = (*first)["id"];
  EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))) << id;
  // The public key is 91 bytes of DER, and base64 turns each started group of 3 bytes into 4
  // characters: 31 * 4 = 124.
  EXPECT_EQ((*first)["publicKey"].get<std::string>().size(), 124u);
  // Position 0 of the dump is the opening brace, so an id that comes first is found at 1.
  EXPECT_EQ(first->dump().find("\"id\""), 1u) << "id comes first";

  auto stored_key = secure_read(store_, kInstallationKeyItem);
  ASSERT_TRUE(stored_key.ok() && stored_key->has_value());
  EXPECT_EQ((*stored_key)->size(), 32u);
  EXPECT_EQ((*first)["publicKey"], public_key_of(**stored_key));
  // The first dereference takes the value out of the result, the second out of the optional that
  // tells whether the item exists.
  EXPECT_EQ(**secure_read(store_, kInstallationIdItem), id) << "the id item holds the bare text";

  EXPECT_EQ(*identity_existing_id(store_), Json(id));
  const auto files = vault_files();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(*identity_current(store_), *first);
  EXPECT_EQ(vault_files(), files) << "later calls write nothing";
}

// What identity_current does for each state of the vault; "created" names the items the
// call adds, and every item stored before stays byte for byte.
TEST_F(IdentityTest, CreationRulesForEachVaultState) {
  // The items are the complete vault before the call. A case with an error expects nothing to be
  // created.
  struct Case {
    const char* what;
    std::map<std::string, std::string> items;
    std::string error;  // empty: success
    std::vector<std::string> created;
  };
  const std::string pairing = std::string(kPairingCredentialItem);
  const std::string pending = std::string(kPendingClaimItem);
  const std::string id_item = std::string(kInstallationIdItem);
  const std::string key_item = std::string(kInstallationKeyItem);
  const std::string kCm = "CREDENTIAL_MISSING";
  // An id is created only in an empty vault, and a key only beside a valid id with neither a
  // pairing nor a pending claim. Other gaps give CREDENTIAL_MISSING, because a new identity would
  // not match the one the pairing or claim was made with. An invalid id or key is also reported
  // and left in place, not replaced.
  const std::vector<Case> kCases = {
      {"nothing stored", {}, "", {id_item, key_item}},
      {"id without key", {{id_item, kValidId}}, "", {key_item}},
      {"id and key", {{id_item, kValidId}, {key_item, kKey}}, "", {}},
      {"id and key while paired", {{id_item, kValidId}, {key_item, kKey}, {pairing, "p"}}, "", {}},
      {"id without key while paired", {{id_item, kValidId}, {pairing, "p"}}, kCm, {}},
      {"id without key, claim pending", {{id_item, kValidId}, {pending, "c"}}, kCm, {}},
      {"key without id", {{key_item, kKey}}, kCm, {}},
      {"nothing but a pairing", {{pairing, "p"}}, kCm, {}},
      {"nothing but a pending claim", {{pending, "c"}}, kCm, {}},
      {"id of 15 bytes", {{id_item, std::string(15, 'a')}}, kCm, {}},
      {"id of 129 bytes", {{id_item, std::string(129, 'a')}}, kCm, {}},
      {"id with a dot", {{id_item, "abcdefgh.ijklmnop"}, {key_item, kKey}}, kCm, {}},
      {"id with a blank", {{id_item, "abcdefgh ijklmnop"}, {key_item, kKey}}, kCm, {}},
      {"id not UTF-8", {{id_item, "abcdefghijklmno\xff"}}, kCm, {}},
      {"id of exactly 16 bytes", {{id_item, std::string(16, 'Z')}, {key_item, kKey}}, "", {}},
      {"id of exactly 128 bytes", {{id_item, std::string(128, '_')}}, "", {key_item}},
      {"key of 31 bytes", {{id_item, kValidId}, {key_item, kKey.substr(1)}}, "", {}},
      {"key of 23 bytes", {{id_item, kValidId}, {key_item, kKey.substr(9)}}, kCm, {}},
      {"key of 33 bytes", {{id_item, kValidId}, {key_item, kKey + "\x01"}}, kCm, {}},
      {"key of zeros", {{id_item, kValidId}, {key_item, std::string(32, '\0')}}, kCm, {}},
      {"key of 0xff bytes (above the order)", {{id_item, kValidId}, {key_item, std::string(32, '\xff')}}, kCm, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty vault; items left by the case before would change which rule
    // applies.
    std::filesystem::remove_all(vault_dir());
    for (const auto& [item, bytes] : c.items) put(item, bytes);
    const auto before = vault_files();

    auto result = identity_current(store_);
    EXPECT_EQ(result.ok() ? "" : result.error(), c.error);

    auto after = vault_files();
    // Indexing a map adds an empty string for a missing name, so an item that was deleted fails
    // here as well. This is why the snapshot is not const.
    for (const auto& [item, bytes] : before) EXPECT_EQ(after[item], bytes) << item << " changed";
    std::vector<std::string> created;
    for (const auto& [item, bytes] : after) {
      if (!before.count(item)) created.push_back(item);
    }
    std::sort(created.begin(), created.end());
    auto expected = c.created;
    // The snapshot lists names in sorted order while the table lists the id before the key, so
    // both sides are sorted before they are compared.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(created, expected);

    if (result.ok()) {
      // The reported identity must come from what is now stored, otherwise the next call would
      // answer differently.
      const std::string stored_id = **secure_read(store_, kInstallationIdItem);
      EXPECT_EQ((*result)["id"], stored_id);
      EXPECT_EQ((*result)["publicKey"], public_key_of(**secure_read(store_, kInstallationKeyItem)));
    }
  }
}

TEST_F(IdentityTest, ShortKeyIsTheScalarWithLeadingZeros) {
  put(kInstallationIdItem, kValidId);
  put(kInstallationKeyItem, kKey.substr(1));
  auto identity = identity_current(store_);
  ASSERT_TRUE(identity.ok()) << identity.error();
  // A stored key of 31 bytes is the same number as those bytes behind one zero byte, so both must
  // give one public key. Padding at the end would give another key.
  EXPECT_EQ((*identity)["publicKey"], public_key_of(std::string(1, '\0') + kKey.substr(1)));
}

TEST_F(IdentityTest, ExistingIdIsNullForInvalidIdsAndLeavesThemStored) {
  struct Case {
    std::string stored;
    Json expected;
  };
  // The two ids with non-ASCII bytes are exactly 16 bytes long (14 + 2 and 15 + 1), so it is their
  // characters and not their length that rule them out, even where the text is valid UTF-8.
  const Case kCases[] = {
      {kValidId, Json(kValidId)},
      {std::string(16, 'a'), Json(std::string(16, 'a'))},
      {std::string(128, '-'), Json(std::string(128, '-'))},
      {std::string(15, 'a'), Json(nullptr)},
      {std::string(129, 'a'), Json(nullptr)},
      {"abcdefgh.ijklmnop", Json(nullptr)},
      {"abcdefgh ijklmnop", Json(nullptr)},
      {"abcdefghijklmn\xc3\xa9", Json(nullptr)},
      {"abcdefghijklmno\xff", Json(nullptr)},
      {"", Json(nullptr)},
  };
  for (const auto& c : kCases) {
    // Each put overwrites the item of the case before, so the vault holds one id and no key
    // throughout.
    put(kInstallationIdItem, c.stored);
    auto result = identity_existing_id(store_);
    ASSERT_TRUE(result.ok()) << result.error();
    EXPECT_EQ(*result, c.expected) << c.stored;
    EXPECT_EQ(**secure_read(store_, kInstallationIdItem), c.stored);
  }
  EXPECT_FALSE(secure_exists(store_, kInstallationKeyItem)) << "reading the id never creates anything";
}

TEST_F(IdentityTest, VaultErrorsPassThroughUnchanged) {
  write_item_file(std::string(kInstallationIdItem), "damaged");
  auto read = secure_read(store_, kInstallationIdItem);
  ASSERT_FALSE(read.ok());
  // The message is kept and later expected for the damaged key too, so its text must not depend on
  // which item failed.
  const std::string damaged = read.error();
  ASSERT_EQ(damaged.rfind("SECRET_UNPROTECT_FAILED: ", 0), 0u) << damaged;
  EXPECT_EQ(error_of(identity_existing_id(store_)), damaged);
  EXPECT_EQ(error_of(identity_current(store_)), damaged);

  std::filesystem::remove_all(vault_dir());
  // A readable id is needed first, or identity_current would not get as far as the damaged key.
  put(kInstallationIdItem, kValidId);
  write_item_file(std::string(kInstallationKeyItem), "damaged");
  EXPECT_EQ(error_of(identity_current(store_)), damaged);
  EXPECT_EQ(error_of(identity_sign(store_, "payload")), damaged);
  EXPECT_EQ(read_item_file(std::string(kInstallationKeyItem)), "damaged") << "a damaged key is never replaced";

  std::filesystem::remove_all(vault_dir());
  // With protecting switched off, the first creation must fail without leaving an item behind.
  protector_.fail_protect = true;
  EXPECT_EQ(error_of(identity_current(store_)), "SECRET_PROTECT_FAILED: fake failure");
  EXPECT_TRUE(vault_files().empty());
}

TEST_F(IdentityTest, AFailedKeyWriteHealsOnTheNextCallWithTheSameId) {
  // This is the state after an id was stored but its key was not. The id must survive the failed
  // attempt, so that the retry adds only the key.
  put(kInstallationIdItem, kValidId);
  protector_.fail_protect = true;
  EXPECT_EQ(error_of(identity_current(store_)), "SECRET_PROTECT_FAILED: fake failure");
  protector_.fail_protect = false;
  auto healed = identity_current(store_);
  ASSERT_TRUE(healed.ok()) << healed.error();
  EXPECT_EQ((*healed)["id"], kValidId);
}

TEST_F(IdentityTest, ConcurrentFirstCallsAgreeOnOneIdentity) {
  // The vector gets its full size before the threads start, because each thread holds a reference
  // to its own slot and growth would move the slots.
  std::vector<Json> results(8);
  std::vector<std::thread> threads;
  for (auto& slot : results) {
    threads.emplace_back([this, &slot] {
      auto result = identity_current(store_);
      // An error is kept as a JSON string. If all calls failed alike the results would still be
      // equal, so the last check also asks for an object.
      slot = result.ok() ? *result : Json(result.error());
    });
  }
  // The slots are read without a lock, which is sound only after all writers have been joined.
  for (auto& t : threads) t.join();
  for (const auto& result : results) EXPECT_EQ(result, results.front());
  EXPECT_TRUE(results.front().is_object()) << results.front().dump();
}

TEST_F(IdentityTest, SignaturesAreStableAndVerifyAgainstThePublicKey) {
  EXPECT_EQ(error_of(identity_sign(store_, "payload")), "CREDENTIAL_MISSING");
  EXPECT_TRUE(vault_files().empty()) << "signing never creates a key";

  auto identity = identity_current(store_);
  ASSERT_TRUE(identity.ok()) << identity.error();
  const std::string spki = *base64_decode_strict((*identity)["publicKey"].get<std::string>());
  // The payloads cover the empty text, JSON and UTF-8 beyond ASCII, since the signature is over
  // the bytes as given.
  for (const std::string payload : {"", "{\"claim\":\"abc\"}", "Sal\xc3\xb6m \xe2\x82\xac"}) {
    auto first = identity_sign(store_, payload);
    ASSERT_TRUE(first.ok()) << first.error();
    // The same key and payload must give the same signature, so nothing random may enter the
    // signing.
    EXPECT_EQ(*identity_sign(store_, payload), *first);
    const std::string der = *base64_decode_strict(first->get<std::string>());
    EXPECT_LE(der.size(), 72u);
    EXPECT_TRUE(openssl_verifies(spki, payload, der)) << payload;
    EXPECT_FALSE(openssl_verifies(spki, payload + " ", der));
  }
}

TEST_F(IdentityTest, SignIgnoresTheIdAndPairingButNeedsAValidKey) {
  put(std::string(kPairingCredentialItem), "p");
  put(kInstallationKeyItem, kKey);
  EXPECT_TRUE(identity_sign(store_, "x").ok()) << "no id needed";
  // The valid key is overwritten with zeros, and zero is no private key: it counts as a missing
  // credential.
  put(kInstallationKeyItem, std::string(32, '\0'));
  EXPECT_EQ(error_of(identity_sign(store_, "x")), "CREDENTIAL_MISSING");
}

}  // namespace
}  // namespace qorvex
