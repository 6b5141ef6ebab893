/*
 * Checks that the keyfile protector turns text into blobs that open again only with the same key
 * file and the same entropy, and that the key on disk stays private. The fixture gives a test its
 * own scratch folder, and protectors built on it share nothing but that folder and the file system
 * object. The first protect() call creates the folder and key; later instances read the same file.
 * Failures come back as results whose text starts with SECRET_PROTECT_FAILED or
 * SECRET_UNPROTECT_FAILED. The last tests look at the raw bytes of SecretKey to see that moving or
 * destroying one wipes it.
 */
#include "platform/linux/keyfile_data_protector.h"
#include "platform/linux/posix_file_system.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <thread>
#include <type_traits>
#include <vector>

namespace qorvex {
namespace {

using testing::ScratchDir;

constexpr std::string_view kEntropy = "entropy-for-the-tests-28byte";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

// Giving rfind position 0 lets it match at the start or nowhere, so a long text is not searched
// further.
bool starts_with(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

class ProtectorTest : public ::testing::Test {
 protected:
  PosixFileSystem files_;
  // Members are initialised in the order they are declared, so dir_ must stay above the two paths
  // built from it.
  ScratchDir dir_;
  std::filesystem::path key_folder_ = dir_ / "keys";
  std::filesystem::path key_file_ = key_folder_ / KeyfileDataProtector::kKeyFileName;
};

TEST_F(ProtectorTest, RoundTripsPlaintextsOfEveryShape) {
  KeyfileDataProtector protector(key_folder_, files_);
  std::string all_bytes;
  for (int i = 0; i < 256; ++i) all_bytes += static_cast<char>(i);
  // The 256-byte text includes a zero byte and bytes above 0x7F, which would expose code that
  // treats the plaintext as a C string. The last one is 1 MiB.
  const std::string plains[] = {"", "x", "hello vault", all_bytes, std::string(1 << 20, 'z')};
  for (const auto& plain : plains) {
    auto blob = protector.protect(plain, kEntropy);
    ASSERT_TRUE(blob.ok()) << blob.error();
    EXPECT_GT(blob->size(), plain.size());
    // A one-byte text such as "x" can turn up in a blob by chance, so the search starts at 8
    // bytes, where a chance match is hardly possible.
    if (plain.size() >= 8) {
      EXPECT_EQ(blob->find(plain), std::string::npos) << "plaintext visible in blob";
    }
    auto back = protector.unprotect(*blob, kEntropy);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, plain);
  }
}

TEST_F(ProtectorTest, ProtectingTheSameTextTwiceGivesDifferentBlobs) {
  KeyfileDataProtector protector(key_folder_, files_);
  auto a = protector.protect("same", kEntropy);
  auto b = protector.protect("same", kEntropy);
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_NE(*a, *b);
}

TEST_F(ProtectorTest, RefusesABlobChangedAnywhere) {
  KeyfileDataProtector protector(key_folder_, files_);
  auto blob = protector.protect("secret text", kEntropy);
  ASSERT_TRUE(blob.ok());
  // Flips the lowest bit of one byte at a time, so no position in the blob may go unchecked by
  // unprotect().
  for (std::size_t i = 0; i < blob->size(); ++i) {
    std::string changed = *blob;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    auto result = protector.unprotect(changed, kEntropy);
    ASSERT_FALSE(result.ok()) << "byte " << i;
    EXPECT_TRUE(starts_with(result.error(), "SECRET_UNPROTECT_FAILED: ")) << result.error();
  }
  // Wrong lengths and contents: nothing at all, one byte missing, one byte too many, the first 28
  // bytes alone, and 64 zero bytes. They must end in the ordinary error, not in a read past the
  // end.
  const std::string shapes[] = {"", blob->substr(0, blob->size() - 1), *blob + "x",
                                blob->substr(0, 28), std::string(64, '\0')};
  for (const auto& bad : shapes) {
    auto result = protector.unprotect(bad, kEntropy);
    ASSERT_FALSE(result.ok()) << bad.size();
    EXPECT_TRUE(starts_with(result.error(), "SECRET_UNPROTECT_FAILED: ")) << result.error();
  }
}

TEST_F(ProtectorTest, RefusesAnotherEntropy) {
  KeyfileDataProtector protector(key_folder_, files_);
  auto blob = protector.protect("secret", kEntropy);
  ASSERT_TRUE(blob.ok());
  // Two of these are near misses: one has the right length but a different last letter, the other
  // is the right text with a space added. A comparison of length or prefix alone would let one of
  // them through.
  for (std::string_view other : {std::string_view(""), std::string_view("entropy-for-the-tests-28bytf"),
                                 std::string_view("entropy-for-the-tests-28byte ")}) {
    auto result = protector.unprotect(*blob, other);
    ASSERT_FALSE(result.ok()) << other;
    EXPECT_TRUE(starts_with(result.error(), "SECRET_UNPROTECT_FAILED: "));
  }
  auto empty_entropy = protector.protect("secret", "");
  ASSERT_TRUE(empty_entropy.ok());
  EXPECT_FALSE(protector.unprotect(*empty_entropy, kEntropy).ok());
  EXPECT_TRUE(protector.unprotect(*empty_entropy, "").ok());
}

TEST_F(ProtectorTest, KeepsTheKeyPrivateAndReusesItAcrossInstances) {
  // The blob outlives the first instance, so the second one can open it only by reading the key
  // back from disk.
  std::string blob;
  {
    KeyfileDataProtector first(key_folder_, files_);
    auto protected_blob = first.protect("kept", kEntropy);
    ASSERT_TRUE(protected_blob.ok()) << protected_blob.error();
    blob = *protected_blob;
  }
  EXPECT_EQ(mode_of(key_folder_), 0700u);
  EXPECT_EQ(mode_of(key_file_), 0600u);
  // Taken before the second instance runs, so that a rewritten key would show up as different
  // bytes.
  const std::string key_bytes = read_file(key_file_);
  EXPECT_EQ(key_bytes.size(), KeyfileDataProtector::kKeySize);

  KeyfileDataProtector second(key_folder_, files_);
  ASSERT_TRUE(second.protect("more", kEntropy).ok());
  EXPECT_EQ(read_file(key_file_), key_bytes) << "an existing key was replaced";
  auto back = second.unprotect(blob, kEntropy);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, "kept");
  // Only the key file is left in the folder: no temporary files.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_folder_), {}), 1);
}

TEST_F(ProtectorTest, AnotherKeyCannotUnprotect) {
  KeyfileDataProtector mine(key_folder_, files_);
  KeyfileDataProtector theirs(dir_ / "other-user", files_);
  // Gives the second folder a key of its own. Without this call unprotect() would fail because the
  // key is absent, and the test would say nothing about a wrong key.
  ASSERT_TRUE(theirs.protect("x", kEntropy).ok());
  auto blob = mine.protect("secret", kEntropy);
  ASSERT_TRUE(blob.ok());
  auto result = theirs.unprotect(*blob, kEntropy);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(starts_with(result.error(), "SECRET_UNPROTECT_FAILED: "));
}

TEST_F(ProtectorTest, UsesAKeyFileThatAlreadyExistsAndTightensLooseModes) {
  KeyfileDataProtector maker(dir_ / "maker", files_);
  auto blob = maker.protect("from the copied key", kEntropy);
  ASSERT_TRUE(blob.ok());
  // The modes are set with chmod because those given at creation depend on the umask. Folder and
  // file start out readable by others, at 0755 and 0644.
  std::filesystem::create_directories(key_folder_);
  ::chmod(key_folder_.c_str(), 0755);
  std::filesystem::copy_file(dir_ / "maker" / KeyfileDataProtector::kKeyFileName, key_file_);
  ::chmod(key_file_.c_str(), 0644);

  KeyfileDataProtector protector(key_folder_, files_);
  // Reading alone has to tighten the modes: no protect() call is made on this instance before they
  // are checked.
  auto back = protector.unprotect(*blob, kEntropy);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, "from the copied key");
  EXPECT_EQ(mode_of(key_folder_), 0700u);
  EXPECT_EQ(mode_of(key_file_), 0600u);
}

TEST_F(ProtectorTest, UnprotectingBeforeAnyKeyExistsFailsWithoutMakingOne) {
  KeyfileDataProtector protector(key_folder_, files_);
  auto result = protector.unprotect(std::string(40, '\x01'), kEntropy);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(starts_with(result.error(), "SECRET_UNPROTECT_FAILED: "));
  // Only protecting may create a key. One made here could not open any existing blob.
  EXPECT_FALSE(std::filesystem::exists(key_file_));
}

TEST_F(ProtectorTest, ADamagedKeyFileIsReportedAndLeftAlone) {
  std::filesystem::create_directories(key_folder_);
  ::chmod(key_folder_.c_str(), 0700);
  // Nine bytes, which is not a usable key.
  write_file(key_file_, "too short");
  ::chmod(key_file_.c_str(), 0600);

  KeyfileDataProtector protector(key_folder_, files_);
  auto protected_blob = protector.protect("x", kEntropy);
  ASSERT_FALSE(protected_blob.ok());
  EXPECT_TRUE(starts_with(protected_blob.error(), "SECRET_PROTECT_FAILED: ")) << protected_blob.error();
  auto unprotected = protector.unprotect(std::string(40, '\x01'), kEntropy);
  ASSERT_FALSE(unprotected.ok());
  EXPECT_TRUE(starts_with(unprotected.error(), "SECRET_UNPROTECT_FAILED: "));
  // The damaged file must stay as it was. A fresh key in its place could not open blobs made under
  // the old one.
  EXPECT_EQ(read_file(key_file_), "too short");
}

TEST_F(ProtectorTest, AKeyFolderThatCannotBeCreatedFailsTheProtection) {
  // A regular file as the parent makes creating the folder fail for every user, root included,
  // which a folder without write permission would not.
  write_file(dir_ / "blocker", "a file where a folder should be");
  KeyfileDataProtector protector(dir_ / "blocker" / "keys", files_);
  auto result = protector.protect("x", kEntropy);
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(starts_with(result.error(), "SECRET_PROTECT_FAILED: ")) << result.error();
}

TEST_F(ProtectorTest, InstancesStartingTogetherAgreeOnOneKey) {
  constexpr int kThreads = 8;
  std::vector<std::string> blobs(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread builds its own protector on the same empty folder and writes only its own slot
    // of blobs, so the vector needs no lock. A failure is kept as text and appears in the message
    // of the check below.
    threads.emplace_back([&, i] {
      KeyfileDataProtector own(key_folder_, files_);
      auto blob = own.protect("item " + std::to_string(i), kEntropy);
      if (blob.ok()) blobs[i] = *blob;
      else blobs[i] = "failed: " + blob.error();
    });
  }
  for (auto& t : threads) t.join();

  // One reader opens all eight blobs. Had two threads kept different keys, at least one blob would
  // fail here.
  KeyfileDataProtector reader(key_folder_, files_);
  for (int i = 0; i < kThreads; ++i) {
    auto back = reader.unprotect(blobs[i], kEntropy);
    ASSERT_TRUE(back.ok()) << "blob " << i << ": " << back.error() << " / " << blobs[i];
    EXPECT_EQ(*back, "item " + std::to_string(i));
  }
  // Threads that lost the race to create the key must not leave files behind either.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(key_folder_), {}), 1);
}

}  // namespace
}  // namespace qorvex

namespace qorvex {
namespace {

TEST_F(ProtectorTest, TheFoldersAboveTheKeyThatItMakesAreTheUsersAlone) {
  // With umask 022 a folder made with default permissions would get 0755, so 0700 can come only
  // from the protector. The umask belongs to the whole process, so it is put back before the first
  // assertion that can leave the test.
  const mode_t old_umask = ::umask(022);
  const std::filesystem::path local = dir_ / "share" / "uz.qorvex.companion";
  KeyfileDataProtector protector(KeyfileDataProtector::key_folder_in(local), files_);
  const bool protected_ok = protector.protect("x", kEntropy).ok();
  ::umask(old_umask);
  ASSERT_TRUE(protected_ok);
  EXPECT_EQ(mode_of(dir_ / "share"), 0700u);
  EXPECT_EQ(mode_of(local), 0700u);
  EXPECT_EQ(mode_of(local / "keys"), 0700u);
  EXPECT_EQ(mode_of(local / "keys" / KeyfileDataProtector::kKeyFileName), 0600u);
}

using Key = SecretKey<32>;
// Duplicating a key has to be spelled out with clone(), so no stray copy arises from passing one
// by value.
static_assert(!std::is_copy_constructible_v<Key> && !std::is_copy_assignable_v<Key>);

bool all_zero(const unsigned char* bytes, std::size_t size) {
  return std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; });
}

TEST(SecretKey, AMoveWipesTheSourceAndACloneIsEqual) {
  Key key;
  std::fill(key.data(), key.data() + key.size(), 0xA5);
  // Cloned before the move, because afterwards the source holds zeros.
  Key copy = key.clone();
  Key moved(std::move(key));
  EXPECT_TRUE(all_zero(key.data(), key.size()));  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(std::equal(copy.data(), copy.data() + copy.size(), moved.data()));
  EXPECT_EQ(moved.data()[0], 0xA5);
}

TEST(SecretKey, TheBytesAreWipedWhenTheKeyGoesAway) {
  // The key is built in a buffer that outlives it, so its bytes can still be looked at after the
  // destructor. The buffer needs the alignment of Key for placement new.
  alignas(Key) unsigned char storage[sizeof(Key)];
  Key* key = new (storage) Key;
  std::fill(key->data(), key->data() + key->size(), 0x5A);
  // Worked out while the key is alive, since data() may not be called on a destroyed object.
  const std::ptrdiff_t offset = key->data() - storage;
  key->~Key();
  EXPECT_TRUE(all_zero(storage + offset, Key::size()));
}

}  // namespace
}  // namespace qorvex
