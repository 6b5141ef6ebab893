/*
 * Exercises the vault store from name checks down to the bytes on disk. A write checks the name,
 * protects the text with entropy tied to that name and puts one file in the vault folder; a read
 * goes the other way and separates an absent item from one that is damaged or cannot be reached.
 * Most tests use the shared fixture, whose readable fake protector lets them compare file contents
 * exactly. Others swap in the keyfile protector or an in-memory file system to cover real
 * encryption and a full disk.
 */
#include "core/secure/secure_store.h"

#include "platform/fake/memory_file_system.h"
#include "platform/linux/keyfile_data_protector.h"
#include "vault_fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <thread>

namespace qorvex {
namespace {

using testing::VaultTest;

// With a start position of 0, rfind can match only at the very beginning, so this is a prefix test
// that never scans the rest of the text.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

TEST(VaultItemName, AcceptsOnlyShortLowerCaseWords) {
  // Covers the upper length limit of 64 and shows that hyphens may stand alone, lead or trail.
  const std::string kValid[] = {
      std::string(64, 'a'), "-", "0123456789", "a-b", "pairing-credential", "installation-private-key",
      "support-identity-v1", "-leading-and-trailing-",
  };
  for (const auto& name : kValid) EXPECT_TRUE(check_vault_item_name(name).ok()) << name;

  // One character past the limit, then characters outside lower-case letters, digits and hyphen.
  // The NUL case passes its length explicitly, since a plain literal would end at the zero byte
  // and become the valid name "nul".
  const std::string kInvalid[] = {
      "", std::string(65, 'a'), "Abc", "a.b", "a_b", "a b", "a/b", "..", ".hidden", "caf\xc3\xa9", "tab\t",
      std::string("nul\0x", 5), "Installation-private-key",
  };
  for (const auto& name : kInvalid) {
    auto st = check_vault_item_name(name);
    ASSERT_FALSE(st.ok()) << name;
    EXPECT_EQ(st.error(), "SECRET_INVALID_ACCOUNT") << name;
  }
}

TEST(VaultItemName, OnlyTheExactNativeItemIsGuarded) {
  // The guard compares the whole name and does no validation of its own: an empty or capitalised
  // name passes here and is left for check_vault_item_name to refuse.
  EXPECT_EQ(reject_native_only("installation-private-key").error(), "SECRET_NATIVE_ONLY");
  EXPECT_TRUE(reject_native_only("installation-private-key-2").ok());
  EXPECT_TRUE(reject_native_only("Installation-private-key").ok());
  EXPECT_TRUE(reject_native_only("installation-private-ke").ok());
  EXPECT_TRUE(reject_native_only("").ok());
}

TEST_F(VaultTest, AnInvalidNameFailsBeforeTheVaultFolderIsMade) {
  auto path = vault_file_path(store_, "Bad.Name");
  ASSERT_FALSE(path.ok());
  EXPECT_EQ(path.error(), "SECRET_INVALID_ACCOUNT");
  EXPECT_FALSE(secure_read(store_, std::string(65, 'x')).ok());
  EXPECT_FALSE(secure_exists(store_, "Bad"));
  // None of the three calls above may have created the folder, which proves that the name is
  // checked before any path is prepared.
  EXPECT_FALSE(std::filesystem::exists(vault_dir()));
}

TEST_F(VaultTest, ItemFileHoldsOnlyTheProtectedBlob) {
  ASSERT_TRUE(secure_write(store_, "pairing-credential", "token").ok());
  // The expected bytes pin the entropy as a mix of the vault's entropy and the item name, not the
  // vault's entropy alone.
  EXPECT_EQ(read_item_file("pairing-credential"),
            testing::FakeProtector::envelope(item_entropy(kVaultEntropy, "pairing-credential")) + "token");
  auto back = secure_read(store_, "pairing-credential");
  ASSERT_TRUE(back.ok()) << back.error();
  // Two layers to unwrap: the Result says whether the read worked, the optional inside says
  // whether the item exists. Hence the double dereference below.
  ASSERT_TRUE(back->has_value());
  EXPECT_EQ(**back, "token");
  EXPECT_TRUE(secure_exists(store_, "pairing-credential"));
  // Only the item file: the temporary file of the atomic write is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vault_dir()), {}), 1);
}

TEST_F(VaultTest, AnAbsentItemReadsAsNoneAndTheFolderExistsAfterwards) {
  auto back = secure_read(store_, "never-written");
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_FALSE(back->has_value());
  // Reading creates the vault folder even when there is nothing in it to read.
  EXPECT_TRUE(std::filesystem::is_directory(vault_dir()));
  EXPECT_FALSE(secure_exists(store_, "never-written"));
}

TEST_F(VaultTest, AnEmptyPlaintextIsAPresentItem) {
  ASSERT_TRUE(secure_write(store_, "empty", "").ok());
  // The protector's envelope makes the file non-empty even for empty text, which keeps an empty
  // item distinct from an absent one.
  EXPECT_FALSE(read_item_file("empty").empty());
  auto back = secure_read(store_, "empty");
  ASSERT_TRUE(back.ok());
  ASSERT_TRUE(back->has_value());
  EXPECT_EQ(**back, "");
}

TEST_F(VaultTest, DamagedFilesFailToUnprotectButStillExist) {
  // A zero-length file, bytes without an envelope, and a well-formed envelope made for other
  // entropy. Existence is judged without unprotecting, so all three still count as present.
  for (const std::string& bytes : {std::string(), std::string("garbage"), std::string("[fake|other]token")}) {
    write_item_file("damaged", bytes);
    auto back = secure_read(store_, "damaged");
    ASSERT_FALSE(back.ok());
    EXPECT_TRUE(starts_with(back.error(), "SECRET_UNPROTECT_FAILED: ")) << back.error();
    EXPECT_TRUE(secure_exists(store_, "damaged"));
  }
}

TEST_F(VaultTest, AnItemThatCannotBeReadIsUnavailable) {
  // A folder at the item's path makes the read fail for a reason other than "not found", so it
  // must surface as an error and not as an absent item.
  std::filesystem::create_directories(item_file("folder-item"));
  auto back = secure_read(store_, "folder-item");
  ASSERT_FALSE(back.ok());
  EXPECT_TRUE(starts_with(back.error(), "SECRET_UNAVAILABLE: ")) << back.error();
  EXPECT_NE(back.error().find("(os error "), std::string::npos) << back.error();
}

TEST_F(VaultTest, FolderFailuresCarryTheirOwnCodes) {
  std::filesystem::create_directories(vault_dir().parent_path());
  // A regular file already holds the folder's name, so the folder cannot be created. Its parent
  // has to be made first because ofstream does not create folders.
  std::ofstream(vault_dir()) << "a file where the vault folder belongs";
  auto blocked = secure_write(store_, "item", "x");
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(starts_with(blocked.error(), "SECRET_UNAVAILABLE: ")) << blocked.error();
  EXPECT_FALSE(secure_exists(store_, "item"));

  testing::FakeAppFolders homeless(scratch_.path() / "elsewhere");
  homeless.unavailable = true;
  // Here the lookup of the data folder itself fails, one step earlier than above, and the store
  // passes on PATH_UNAVAILABLE instead of its own SECRET_UNAVAILABLE.
  DataFolders folders(homeless, system_file_system());
  SecureStore store(folders, protector_);
  auto unavailable = secure_read(store, "item");
  ASSERT_FALSE(unavailable.ok());
  EXPECT_TRUE(starts_with(unavailable.error(), "PATH_UNAVAILABLE: ")) << unavailable.error();
}

TEST_F(VaultTest, AFailedProtectionWritesNothing) {
  ASSERT_TRUE(secure_write(store_, "kept", "old").ok());
  protector_.fail_protect = true;
  // Protection happens before the file is touched, so a failure leaves an existing item as it was
  // and creates no file for a new one.
  auto st = secure_write(store_, "kept", "new");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error(), "SECRET_PROTECT_FAILED: fake failure");
  EXPECT_FALSE(secure_write(store_, "fresh", "x").ok());
  EXPECT_FALSE(std::filesystem::exists(item_file("fresh")));
  protector_.fail_protect = false;
  EXPECT_EQ(**secure_read(store_, "kept"), "old");
}

TEST_F(VaultTest, AFailedWriteKeepsTheOldItem) {
  // A non-empty folder in the item's place makes the final rename fail.
  std::filesystem::create_directories(item_file("blocked") / "inside");
  auto st = secure_write(store_, "blocked", "x");
  ASSERT_FALSE(st.ok());
  EXPECT_TRUE(starts_with(st.error(), "SECRET_WRITE_FAILED: ")) << st.error();
  EXPECT_TRUE(std::filesystem::is_directory(item_file("blocked") / "inside"));
  // The single entry is the blocking folder itself; a leftover temporary file would make the count
  // 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(vault_dir()), {}), 1) << "temporary file left";
}

TEST_F(VaultTest, SurvivesTheVaultFolderBeingDeleted) {
  ASSERT_TRUE(secure_write(store_, "first", "1").ok());
  // The folder vanishes behind the store's back. The store must not rely on having created it
  // once: the read reports an absent item and the later write succeeds.
  std::filesystem::remove_all(vault_dir());
  auto gone = secure_read(store_, "first");
  ASSERT_TRUE(gone.ok()) << gone.error();
  EXPECT_FALSE(gone->has_value());
  ASSERT_TRUE(secure_write(store_, "second", "2").ok());
  EXPECT_EQ(**secure_read(store_, "second"), "2");
}

TEST_F(VaultTest, ConcurrentWritesOfOneItemLeaveOneWholeValue) {
  constexpr int kWriters = 6;
  std::set<std::string> written;
  // Each value is 20,000 copies of one letter, so a file mixing two writers' bytes would match no
  // member of the set.
  for (int i = 0; i < kWriters; ++i) written.insert(std::string(20000, static_cast<char>('a' + i)));
  // Seeding the item first means no thread can find it absent, so an empty read inside the loop
  // counts as a failure.
  ASSERT_TRUE(secure_write(store_, "contended", *written.begin()).ok());
  std::atomic<bool> torn{false};
  std::vector<std::thread> threads;
  for (const auto& value : written) {
    // The value is copied into each thread, while the set is shared by reference and only read
    // from here on. Failures are gathered in an atomic flag and checked after the join.
    threads.emplace_back([&, value] {
      for (int round = 0; round < 10; ++round) {
        if (!secure_write(store_, "contended", value).ok()) torn = true;
        auto back = secure_read(store_, "contended");
        if (!back.ok() || !back->has_value() || written.count(**back) == 0) torn = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(torn);
}

TEST_F(VaultTest, WorksWithTheRealProtector) {
  // The protector keeps its key under the scratch folder, so nothing lands in the user's own
  // folders.
  KeyfileDataProtector real(scratch_.path() / "local" / "keys", files_);
  SecureStore store(folders_, real);
  ASSERT_TRUE(secure_write(store, "support-identity-v1", "the secret identity").ok());
  EXPECT_EQ(read_item_file("support-identity-v1").find("secret identity"), std::string::npos);
  EXPECT_EQ(**secure_read(store, "support-identity-v1"), "the secret identity");

  // Same folder, same key and same file; only the entropy differs, and that alone must be enough
  // to refuse the blob.
  SecureStore other_entropy(folders_, real, "another-entropy-of-28-bytes!");
  auto refused = secure_read(other_entropy, "support-identity-v1");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(starts_with(refused.error(), "SECRET_UNPROTECT_FAILED: ")) << refused.error();
}

}  // namespace
}  // namespace qorvex

namespace qorvex {
namespace {

TEST_F(VaultTest, AnItemFileCopiedOverAnotherItemIsRefused) {
  ASSERT_TRUE(secure_write(store_, "pairing-credential", "the pairing secret").ok());
  ASSERT_TRUE(secure_write(store_, "notes", "my notes").ok());
  // The copied bytes are a valid blob, but one bound to the other item's name. Reading them as
  // "notes" uses different entropy and fails, so items cannot be swapped by renaming files.
  write_item_file("notes", read_item_file("pairing-credential"));

  auto copied = secure_read(store_, "notes");
  ASSERT_FALSE(copied.ok());
  EXPECT_TRUE(starts_with(copied.error(), "SECRET_UNPROTECT_FAILED: ")) << copied.error();
  auto original = secure_read(store_, "pairing-credential");
  ASSERT_TRUE(original.ok() && original->has_value());
  EXPECT_EQ(**original, "the pairing secret");
}

TEST_F(VaultTest, AnItemWrittenBeforeNamesWereBoundOpensAndIsWrittenAgainBound) {
  // This blob carries the vault entropy without the item name. The first read must accept that
  // older form and rewrite the file with the name bound in; the second read then opens the new
  // form.
  write_item_file("support-identity-v1", testing::FakeProtector::envelope(kVaultEntropy) + "old identity");

  auto back = secure_read(store_, "support-identity-v1");
  ASSERT_TRUE(back.ok()) << back.error();
  ASSERT_TRUE(back->has_value());
  EXPECT_EQ(**back, "old identity");
  EXPECT_EQ(read_item_file("support-identity-v1"),
            testing::FakeProtector::envelope(item_entropy(kVaultEntropy, "support-identity-v1")) + "old identity");
  auto again = secure_read(store_, "support-identity-v1");
  ASSERT_TRUE(again.ok() && again->has_value());
  EXPECT_EQ(**again, "old identity");
}

TEST(VaultOnFakeFiles, AFailedWriteIsSecretWriteFailedAndKeepsTheItem) {
  testing::FakeAppFolders app("/home/user");
  MemoryFileSystem files;
  DataFolders folders(app, files);
  testing::FakeProtector protector;
  SecureStore store(folders, protector);
  ASSERT_TRUE(secure_write(store, "notes", "kept").ok());

  // Set only after the first write has succeeded. ENOSPC is error 28 on Linux, which gives both
  // the message and the number expected below.
  files.fail_writes_with(ENOSPC);
  const Status written = secure_write(store, "notes", "lost");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "SECRET_WRITE_FAILED: No space left on device (os error 28)");
  auto back = secure_read(store, "notes");
  ASSERT_TRUE(back.ok() && back->has_value());
  EXPECT_EQ(**back, "kept");
}

}  // namespace
}  // namespace qorvex
