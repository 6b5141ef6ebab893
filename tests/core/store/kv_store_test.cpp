/*
 * Checks the document store through kv_set, kv_get, kv_remove, kv_load_all and kv_peek, comparing
 * answers and exact error texts with what is left on disk. The shared fixture works on real files
 * in a scratch folder. Its folders appear with the first call that needs them, so a test can plant
 * files or break a path beforehand. One test goes through the dispatcher to cover argument
 * decoding, and the last swaps in an in-memory file system to make a write fail.
 */
#include "core/store/kv_store.h"
#include "core/store/store_commands.h"

#include "core/crypto/digest.h"
#include "core/dispatch/dispatcher.h"
#include "platform/files.h"
#include "platform/files.h"
#include "platform/fake/memory_file_system.h"
#include "support/file_text.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <optional>
#include <vector>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScratchAppFolders;
using testing::write_file;

// Each member is built from those above it, so their order matters: the store works through
// `folders`, which works through `app`. A test can therefore set `app.fail` later and the store
// already built here will notice.
class KvStoreTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch;
  ScratchAppFolders app{scratch.path()};
  // Only a path at this point: nothing is created until a call on the store gets past its argument
  // checks.
  fs::path roaming = app.roaming();
  fs::path store_folder = roaming / "store";
  DataFolders folders{app, system_file_system()};
  KvStore store{folders};
};

TEST_F(KvStoreTest, SetThenLoadReturnsTheTextExactly) {
  // Not JSON, but valid UTF-8 (the last two bytes are one ä). The store keeps text without parsing
  // it, whereas bytes that are not UTF-8 would make the load fail.
  const std::string not_json = "{not json at all \xC3\xA4";
  // Dots within a key are allowed and stay in the file name; a leading dot is refused, as
  // KeyLimits shows.
  ASSERT_TRUE(kv_set(store, "qorvex.native.tasks.v1", "{\"tasks\":[]}").ok());
  ASSERT_TRUE(kv_set(store, "raw", not_json).ok());

  auto all = kv_load_all(store);
  ASSERT_TRUE(all.ok()) << all.error();
  // The listing order is the folder's, so compare without member order.
  EXPECT_EQ(nlohmann::json(*all), (nlohmann::json{{"qorvex.native.tasks.v1", "{\"tasks\":[]}"}, {"raw", not_json}}));
  EXPECT_EQ(read_file(store_folder / "qorvex.native.tasks.v1.json"), "{\"tasks\":[]}")
      << "the file holds the text alone, with nothing added";
}

TEST_F(KvStoreTest, SetReplacesAndRemoveDeletes) {
  ASSERT_TRUE(kv_set(store, "k", "first").ok());
  ASSERT_TRUE(kv_set(store, "k", "second").ok());
  EXPECT_EQ(*kv_load_all(store), (Json{{"k", "second"}}));
  EXPECT_EQ(*kv_get(store, "k"), Json("second"));

  auto removed = kv_remove(store, "k");
  ASSERT_TRUE(removed.ok());
  EXPECT_TRUE(removed->is_null());
  EXPECT_EQ(*kv_load_all(store), Json::object());
  // Reading a missing document succeeds with null, so a caller can tell absence from a failed
  // read, which carries an error.
  EXPECT_TRUE(kv_get(store, "k")->is_null());
  EXPECT_TRUE(kv_remove(store, "never-written")->is_null()) << "a missing document counts as removed";
}

TEST_F(KvStoreTest, WatchersHearTheirDocumentWrittenWholeOrRemovedAndNothingElse) {
  std::vector<std::optional<std::string>> heard;
  // The callback holds a reference to a local, and the store outlives it as a fixture member, so
  // "lang" must not be written after the test body returns.
  store.watch("lang", [&heard](const std::optional<std::string>& text) { heard.push_back(text); });
  ASSERT_TRUE(kv_set(store, "lang", "\"ru\"").ok());
  ASSERT_TRUE(kv_set(store, "other", "\"en\"").ok());
  EXPECT_FALSE(kv_set(store, "../lang", "\"en\"").ok());
  ASSERT_TRUE(kv_remove(store, "lang").ok());
  // Comparing the whole list also counts the calls: the write of another key and the refused key
  // add no entry. The list is read without waiting, so a watcher has to be called before kv_set or
  // kv_remove returns.
  EXPECT_EQ(heard, (std::vector<std::optional<std::string>>{"\"ru\"", std::nullopt}));
}

TEST_F(KvStoreTest, NewStoreLoadsEmptyAndCreatesTheFolder) {
  // A load counts as first use and sets the folder up, unlike kv_peek, which leaves the disk as it
  // found it.
  auto all = kv_load_all(store);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, Json::object());
  EXPECT_TRUE(fs::is_directory(store_folder));
}

TEST_F(KvStoreTest, KeyLimits) {
  const std::string longest(200, 'k');
  ASSERT_TRUE(kv_set(store, longest, "x").ok());
  EXPECT_TRUE(fs::exists(store_folder / (longest + ".json")));
  // 200 bytes of key and 5 of ".json" make 205, well under the 255 bytes Linux file systems
  // commonly allow for a name, which leaves room for the longer names of temporary files.
  EXPECT_EQ((longest + ".json").size(), 205u);

  // One byte too long, empty, leading dot, parent folder, separator, space. Set, remove and get
  // each have to refuse these themselves, since any of them can be the first to receive a key.
  for (const std::string& key : {std::string(201, 'k'), std::string(), std::string(".hidden"),
                                 std::string("../escape"), std::string("a/b"), std::string("sp ace")}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(kv_set(store, key, "x").error(), "INVALID_NAME");
    EXPECT_EQ(kv_remove(store, key).error(), "INVALID_NAME");
    EXPECT_EQ(kv_get(store, key).error(), "INVALID_NAME");
  }
  EXPECT_EQ(*kv_load_all(store), (Json{{longest, "x"}}));
}

TEST_F(KvStoreTest, DocumentLimitIsInclusive) {
  // Exactly 33,554,432 bytes, the largest size accepted; the refused write below is one byte
  // longer.
  const std::string largest(kMaxStoreDocumentBytes, 'a');
  ASSERT_TRUE(kv_set(store, "big", largest).ok());
  EXPECT_EQ(fs::file_size(store_folder / "big.json"), 33554432u);

  // 16,777,216 two-byte characters are exactly 32 MiB of UTF-8.
  std::string two_byte;
  two_byte.reserve(kMaxStoreDocumentBytes);
  for (std::size_t i = 0; i < kMaxStoreDocumentBytes / 2; ++i) two_byte += "\xC3\xA4";
  EXPECT_TRUE(kv_set(store, "umlauts", two_byte).ok());

  auto too_large = kv_set(store, "big", largest + "a");
  EXPECT_EQ(too_large.error(), "STORE_DOCUMENT_TOO_LARGE");
  EXPECT_EQ(fs::file_size(store_folder / "big.json"), 33554432u) << "the old document stays";
}

TEST_F(KvStoreTest, BadKeyIsReportedBeforeOversizedValueAndTouchesNoDisk) {
  // Both arguments are wrong here and the key's error is the one reported, which fixes the order
  // of the two checks.
  EXPECT_EQ(kv_set(store, ".bad", std::string(kMaxStoreDocumentBytes + 1, 'a')).error(), "INVALID_NAME");
  EXPECT_EQ(kv_set(store, "ok", std::string(kMaxStoreDocumentBytes + 1, 'a')).error(),
            "STORE_DOCUMENT_TOO_LARGE");
  EXPECT_FALSE(fs::exists(roaming)) << "argument checks run before any folder is made";
}

TEST_F(KvStoreTest, LoadSkipsFilesThatAreNotDocuments) {
  // This write comes first because it also creates the store folder that the files below are put
  // into.
  ASSERT_TRUE(kv_set(store, "keep", "1").ok());
  write_file(store_folder / "notes.txt", "x");
  // The extension is matched by case, so this is no document.
  write_file(store_folder / "upper.JSON", "x");
  // Without its extension this name leaves an empty key. The next three fail the key rules too: a
  // leading dot, a space, and 201 characters where 200 are allowed.
  write_file(store_folder / ".json", "x");
  write_file(store_folder / ".hidden.json", "x");
  write_file(store_folder / "sp ace.json", "x");
  write_file(store_folder / (std::string(201, 'k') + ".json"), "x");
  // Ends in ".tmp", so an interrupted write never shows up as a document, even though its name
  // begins like one.
  write_file(store_folder / "keep.json.4242.7.tmp", "half-written");
  write_file(store_folder / "json", "x");
  // Subfolders are not searched. A folder directly in the store with a valid document name is
  // different: it fails the load, as the next test shows.
  fs::create_directories(store_folder / "sub" / "inner.json");
  {
    // The stream is closed at the end of this block, so the file has its full size of 33,554,433
    // bytes before the load looks at it.
    std::ofstream huge(store_folder / "huge.json", std::ios::binary);
    huge.seekp(static_cast<std::streamoff>(kMaxStoreDocumentBytes));
    huge.put('x');  // one byte over the limit, as a sparse file
  }
  // The name is a valid key but no file stands behind it, so it is treated as a missing document
  // and not as a read error.
  fs::create_symlink(store_folder / "absent-target", store_folder / "dangling.json");

  auto all = kv_load_all(store);
  ASSERT_TRUE(all.ok()) << all.error();
  EXPECT_EQ(*all, (Json{{"keep", "1"}}));
  // An oversized file reads as null, the same as a missing one, and not as an error.
  EXPECT_TRUE(kv_get(store, "huge")->is_null());
}

TEST_F(KvStoreTest, UnreadableDocumentFailsTheWholeLoad) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas in the table can convert to it only while they capture
    // nothing.
    void (*make)(const fs::path& folder);
    std::string error;
  };
  const Case cases[] = {
      {"invalid UTF-8",
       [](const fs::path& folder) { write_file(folder / "broken.json", "{\"a\":\"\xFF\"}"); },
       "STORE_READ_FAILED: broken: stream did not contain valid UTF-8"},
      {"folder named like a document",
       [](const fs::path& folder) { fs::create_directories(folder / "broken.json"); },
       "STORE_READ_FAILED: broken: Is a directory (os error 21)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own folder and store, or the broken document of one case would still be
    // there in the next.
    testing::ScratchDir scratch_dir;
    ScratchAppFolders app_folders(scratch_dir.path());
    DataFolders data_folders(app_folders, system_file_system());
    KvStore kv(data_folders);
    // Creates the folder for `make` and leaves one readable document, so the failure below shows
    // that a load gives no partial answer.
    ASSERT_TRUE(kv_set(kv, "good", "1").ok());
    c.make(app_folders.roaming() / "store");

    auto all = kv_load_all(kv);
    ASSERT_FALSE(all.ok());
    EXPECT_EQ(all.error(), c.error);
    EXPECT_EQ(kv_get(kv, "broken").error(), c.error);
  }
}

TEST_F(KvStoreTest, LoadOfSomeKeys) {
  ASSERT_TRUE(kv_set(store, "small", "1").ok());
  ASSERT_TRUE(kv_set(store, "long", "2").ok());
  ASSERT_TRUE(kv_set(store, "other", "3").ok());
  struct Case {
    const char* name;
    // The fields are, in order: the keys to read, the keys to leave out, and the keys already held
    // with their digests. No first list means every document, while an empty one means none.
    // Leaving a key out wins over both naming it and holding it.
    LoadKeys keys;
    Json expected;
  };
  const Case cases[] = {
      {"everything", {}, Json{{"small", "1"}, {"long", "2"}, {"other", "3"}}},
      {"all but the named", {std::nullopt, {"long", "absent"}}, Json{{"small", "1"}, {"other", "3"}}},
      {"only the named", {std::vector<std::string>{"long", "absent"}, {}}, Json{{"long", "2"}}},
      {"only some, one of them left out", {std::vector<std::string>{"long", "other"}, {"other"}}, Json{{"long", "2"}}},
      {"only none", {std::vector<std::string>{}, {}}, Json::object()},
      // A text the caller already holds (named with its digest) is answered as null, and only that.
      {"held as it is stored", {std::nullopt, {}, {{"long", sha256_hex("2")}}}, Json{{"small", "1"}, {"long", nullptr}, {"other", "3"}}},
      {"held as another text", {std::vector<std::string>{"long"}, {}, {{"long", sha256_hex("3")}}}, Json{{"long", "2"}}},
      {"held as no digest", {std::vector<std::string>{"long"}, {}, {{"long", "x"}}}, Json{{"long", "2"}}},
      {"held, but not on disk", {std::vector<std::string>{"absent"}, {}, {{"absent", sha256_hex("")}}}, Json::object()},
      {"held, but left out", {std::nullopt, {"long"}, {{"long", sha256_hex("2")}}}, Json{{"small", "1"}, {"other", "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // For "held as it is stored", the digest of "2" matches the stored text, so "long" comes back
    // as null. With the digest of "3" it comes back as "2". A held key with no file is absent from
    // the answer, not null.
    auto all = kv_load_all(store, c.keys);
    ASSERT_TRUE(all.ok()) << all.error();
    // The listing order is the folder's, so compare without member order.
    EXPECT_EQ(nlohmann::json(*all), nlohmann::json(c.expected));
  }
}

// The page's argument object through the registered command: `known` is optional, and
// anything but an object of texts is an argument error.
TEST_F(KvStoreTest, LoadCommandReadsTheHeldTexts) {
  TaskPool pool{1};
  Dispatcher dispatcher{pool};
  register_store_commands(dispatcher, store);
  // Turns the asynchronous command into a plain call: get() blocks until the callback has
  // delivered the result, which also keeps `answer` alive for as long as the callback refers to
  // it.
  auto call = [&](const std::string& args) {
    std::promise<CommandResult> answer;
    EXPECT_TRUE(dispatcher.dispatch("kv_load_all", args, CallContext{"main"},
                                    [&answer](CommandResult r) { answer.set_value(std::move(r)); }));
    return answer.get_future().get();
  };
  ASSERT_TRUE(kv_set(store, "k", "text").ok());
  const struct {
    std::string args;
    Json expected;
  } answers[] = {
      {"{}", Json{{"k", "text"}}},
      {R"({"known":null})", Json{{"k", "text"}}},
      {R"({"known":{}})", Json{{"k", "text"}}},
      {R"({"known":{"k":")" + sha256_hex("text") + "\"}}", Json{{"k", nullptr}}},
      {R"({"only":["k"],"known":{"k":")" + sha256_hex("other") + "\"}}", Json{{"k", "text"}}},
  };
  for (const auto& c : answers) {
    SCOPED_TRACE(c.args);
    auto answer = call(c.args);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, c.expected);
  }
  const struct {
    std::string args;
    std::string error;
  } refusals[] = {
      {R"({"known":["k"]})", "invalid args `known` for command `kv_load_all`: "},
      {R"({"known":{"k":1}})", "invalid args `known` for command `kv_load_all`: expected a digest text for `k`"},
  };
  for (const auto& c : refusals) {
    SCOPED_TRACE(c.args);
    auto answer = call(c.args);
    ASSERT_FALSE(answer.ok());
    // rfind with position 0 is a prefix test. The first refusal is listed only up to the colon, so
    // the wording after it is left open.
    EXPECT_EQ(answer.error().rfind(c.error, 0), 0u) << answer.error();
  }
}

TEST_F(KvStoreTest, DocumentLeftOutOfALoadIsNotRead) {
  ASSERT_TRUE(kv_set(store, "good", "1").ok());
  // The byte FF cannot occur in UTF-8, so any read of this document fails. The load that leaves it
  // out can succeed only by skipping it before reading.
  write_file(store_folder / "broken.json", "{\"a\":\"\xFF\"}");
  EXPECT_EQ(*kv_load_all(store, LoadKeys{std::nullopt, {"broken"}}), (Json{{"good", "1"}}));
  EXPECT_EQ(kv_load_all(store, LoadKeys{std::vector<std::string>{"broken"}, {}}).error(),
            "STORE_READ_FAILED: broken: stream did not contain valid UTF-8");
}

TEST_F(KvStoreTest, UnavailableFolders) {
  app.fail = true;
  EXPECT_EQ(kv_load_all(store).error(), "PATH_UNAVAILABLE: HOME is not set");
  EXPECT_EQ(kv_set(store, "k", "v").error(), "PATH_UNAVAILABLE: HOME is not set");
  EXPECT_EQ(kv_remove(store, "k").error(), "PATH_UNAVAILABLE: HOME is not set");

  app.fail = false;
  // The refused calls above created nothing, so the parent has to exist before a plain file can
  // take the store folder's place.
  fs::create_directories(roaming);
  write_file(store_folder, "a file where the folder should be");
  auto blocked = kv_set(store, "k", "v");
  ASSERT_FALSE(blocked.ok());
  EXPECT_TRUE(blocked.error().starts_with("STORE_UNAVAILABLE: ")) << blocked.error();

  fs::remove(store_folder);
  EXPECT_TRUE(kv_set(store, "k", "v").ok()) << "a failed resolution is tried again";
}

TEST_F(KvStoreTest, DeletedStoreFolderIsRecreatedByTheNextWrite) {
  ASSERT_TRUE(kv_set(store, "k", "v").ok());
  fs::remove_all(store_folder);

  // The store had already set its folder up, so a load does not make it again. It reports an
  // error, and a lost folder is not mistaken for an empty store.
  auto listing = kv_load_all(store);
  ASSERT_FALSE(listing.ok());
  EXPECT_EQ(listing.error(), "STORE_UNAVAILABLE: No such file or directory (os error 2)");

  ASSERT_TRUE(kv_set(store, "k", "again").ok());
  EXPECT_EQ(*kv_load_all(store), (Json{{"k", "again"}}));
}

// Writes a file, making the folders it goes in.
void put_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

// A peek runs before the store is set up: it reads what a write left, and whatever stands in
// its way only means that there is nothing to read. It never creates the folders nor clears
// the writers' leftovers, which the store does when it is first used.
TEST(KvPeek, ReadsTheDocumentOrNothingAndCreatesNothing) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& roaming);
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"a document", [](const fs::path& roaming) { put_file(roaming / "store" / "lang.json", "\"ru\""); }, "\"ru\""},
      {"no data folder", [](const fs::path&) {}, std::nullopt},
      {"no store folder", [](const fs::path& roaming) { fs::create_directories(roaming); }, std::nullopt},
      {"another document only", [](const fs::path& roaming) { put_file(roaming / "store" / "other.json", "1"); }, std::nullopt},
      {"invalid UTF-8", [](const fs::path& roaming) { put_file(roaming / "store" / "lang.json", "\"\xFF\""); }, std::nullopt},
      {"a folder named like the document",
       [](const fs::path& roaming) { fs::create_directories(roaming / "store" / "lang.json"); }, std::nullopt},
      {"a file where the store folder should be", [](const fs::path& roaming) { put_file(roaming / "store", "x"); },
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch_dir;
    ScratchAppFolders app_folders(scratch_dir.path());
    c.make(app_folders.roaming());
    // Taken before the peek, because some cases start with a data folder and one without; the peek
    // must leave either state unchanged.
    const bool had_folder = fs::exists(app_folders.roaming());
    EXPECT_EQ(kv_peek(system_file_system(), app_folders, "lang"), c.text);
    EXPECT_EQ(fs::exists(app_folders.roaming()), had_folder);
  }

  testing::ScratchDir scratch_dir;
  ScratchAppFolders app_folders(scratch_dir.path());
  put_file(app_folders.roaming() / "store" / "lang.json", "\"ru\"");
  put_file(app_folders.roaming() / "store" / ".lang.json.1.1.tmp", "left by a writer");
  // As a path this would lead back to the existing lang.json, so the empty answer comes from the
  // key check and not from a missing file.
  EXPECT_EQ(kv_peek(system_file_system(), app_folders, "../store/lang"), std::nullopt) << "a key is a file name";
  // The stored text is four bytes, two quotes and two letters: a limit of 4 admits it and a limit
  // of 3 does not.
  EXPECT_EQ(kv_peek(system_file_system(), app_folders, "lang", 4), "\"ru\"");
  EXPECT_EQ(kv_peek(system_file_system(), app_folders, "lang", 3), std::nullopt) << "longer than the limit";
  app_folders.fail = true;
  EXPECT_EQ(kv_peek(system_file_system(), app_folders, "lang"), std::nullopt);
  EXPECT_TRUE(fs::exists(app_folders.roaming() / "store" / ".lang.json.1.1.tmp"));
}

TEST_F(KvStoreTest, WriteAndRemoveFailuresKeepTheirCode) {
  // A folder with something in it stands where the document would go. Neither a write nor a remove
  // may clear it away, and both report STORE_WRITE_FAILED, since remove has no code of its own.
  fs::create_directories(store_folder / "stuck.json" / "inside");
  auto written = kv_set(store, "stuck", "v");
  EXPECT_EQ(written.error(), "STORE_WRITE_FAILED: Is a directory (os error 21)");
  auto removed = kv_remove(store, "stuck");
  EXPECT_EQ(removed.error(), "STORE_WRITE_FAILED: Is a directory (os error 21)");
  EXPECT_TRUE(fs::is_directory(store_folder / "stuck.json" / "inside"));
}

}  // namespace
}  // namespace qorvex

namespace qorvex {
namespace {

TEST(KvStoreOnFakeFiles, AFailedWriteIsStoreWriteFailedAndKeepsTheDocument) {
  ScratchAppFolders app("/home/user");
  MemoryFileSystem files;
  DataFolders folders(app, files);
  KvStore store(folders);
  // Has to succeed before failures are switched on, so that there is an earlier text to keep.
  ASSERT_TRUE(kv_set(store, "settings", "{\"a\":1}").ok());

  files.fail_writes_with(ENOSPC);
  auto written = kv_set(store, "settings", "{\"a\":2}");
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "STORE_WRITE_FAILED: No space left on device (os error 28)");
  // Only writes were made to fail, so the store can still read, and it finds the first text whole
  // and not cut short or emptied.
  EXPECT_EQ(kv_get(store, "settings")->get<std::string>(), "{\"a\":1}");
}

}  // namespace
}  // namespace qorvex
