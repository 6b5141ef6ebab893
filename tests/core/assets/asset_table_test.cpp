// The embedded asset table: building it (core/assets/asset_builder.h) and looking files up,
// resolving request URLs, the policy hashes, and the table generated from the real dist/.
#include "core/assets/asset_builder.h"
#include "core/assets/asset_table.h"
#include "core/assets/brotli_stream.h"
#include "base/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifdef QORVEX_ASSETS_DIST_DIR
#include "core/assets/embedded_assets.h"
#endif

namespace qorvex {
namespace {

// Builds a table from files the test expects to be valid. ADD_FAILURE only records the error and
// execution goes on, so the abort is needed: there is no table to return.
OwnedAssetTable build(const std::vector<AssetFile>& files) {
  Result<OwnedAssetTable> table = build_asset_table(files);
  if (!table) {
    ADD_FAILURE() << table.error();
    std::abort();
  }
  return std::move(table).value();
}

// Stops one step earlier than build, at the plain data, so that a test can compare it or damage it
// before it becomes a table.
AssetTableData build_data(const std::vector<AssetFile>& files) {
  Result<AssetTableData> data = build_asset_table_data(files);
  if (!data) {
    ADD_FAILURE() << data.error();
    std::abort();
  }
  return std::move(data).value();
}

// Each file repeats a line containing its own key i % 7 + 1 times, so file 0 has one line, file 6
// has seven and file 7 has one again. The key inside the text makes all contents different, so a
// lookup returning the wrong file cannot pass unnoticed.
std::vector<AssetFile> numbered_files(size_t count) {
  std::vector<AssetFile> files;
  for (size_t i = 0; i < count; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "/assets/file-%04zu.txt", i);
    std::string bytes;
    for (size_t k = 0; k <= i % 7; ++k) bytes += "contents of " + std::string(key) + "\n";
    files.push_back({key, bytes});
  }
  return files;
}

// The slot of the entry with this key in the plain data.
size_t slot_in_data(const AssetTableData& data, std::string_view key) {
  // Scans every entry instead of hashing the key, so the result does not depend on the lookup
  // under test. Keys are stored as an offset and a length into the shared blob.
  for (size_t slot = 0; slot < data.files.size(); ++slot) {
    const auto& range = data.files[slot].key;
    if (std::string_view(data.blob).substr(range.offset, range.length) == key) return slot;
  }
  ADD_FAILURE() << "no entry " << key;
  // The failure is already recorded, so the test fails whatever it goes on to do with slot 0.
  return 0;
}

// Captures the records of the process's logger, which this test program installs once.
class CaptureSink : public LogSink {
 public:
  // Accepts every level, so that no record is filtered out before a test can count it.
  bool enabled(LogLevel, std::string_view) const override { return true; }
  // Joins level, target and message with single spaces, the form the tests compare against. The
  // lock allows records to arrive from several threads.
  void log(LogLevel level, std::string_view target, std::string_view message) override {
    std::lock_guard lock(mutex_);
    records_.push_back(std::string(log_level_name(level)) + " " + std::string(target) + " " +
                       std::string(message));
  }
  // Returns the records so far and leaves the list empty, so calling it before an action limits
  // the next call to what that action logged.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(records_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> records_;
};

// Null when another part of the program installed the logger first.
CaptureSink* capture_sink() {
  // Both statics are initialised once, so installation is attempted on the first call only and
  // later calls reuse its outcome. The static sink also stays alive between tests while the logger
  // uses it.
  static CaptureSink sink;
  static const bool installed = install_logger(sink, LogLevel::Trace);
  return installed ? &sink : nullptr;
}

// --- building and looking up -------------------------------------------------------------

class AssetTableKeySets : public ::testing::TestWithParam<size_t> {};

TEST_P(AssetTableKeySets, EveryKeyIsFoundWithItsBytesAndNothingElseIs) {
  const size_t n = GetParam();
  const std::vector<AssetFile> files = numbered_files(n);
  const OwnedAssetTable owned = build(files);
  const AssetTable& table = owned.table();

  EXPECT_EQ(table.enumerate().size(), n);
  // One displacement pair serves up to five keys, rounded up: 0 files need 0 pairs, 5 need 1, 6
  // need 2 and 1000 need 200.
  EXPECT_EQ(table.files.displacements.size(), (n + 4) / 5);
  for (const AssetFile& file : files) {
    const std::optional<std::string> bytes = table.lookup(file.key);
    ASSERT_TRUE(bytes.has_value()) << file.key;
    EXPECT_EQ(*bytes, file.bytes) << file.key;
  }

  // Each string misses for its own reason: a number beyond the largest set, different letter case,
  // no leading slash, a trailing slash, an empty key and the bare root. Lookup therefore compares
  // keys exactly and does not tidy them.
  const std::string non_keys[] = {"/assets/file-9999.txt", "/ASSETS/FILE-0000.TXT",
                                  "assets/file-0000.txt", "/assets/file-0000.txt/", "", "/"};
  for (const std::string& key : non_keys) {
    EXPECT_FALSE(table.lookup(key).has_value()) << key;
    EXPECT_EQ(table.lookup_checked(key).status, AssetLookup::Status::NotFound) << key;
    // Every slot holds a file, so a non-key lands on some file's slot and the key
    // comparison alone keeps that file's bytes out.
    if (n > 0) {
      const std::optional<size_t> slot = table.files.slot(key);
      ASSERT_TRUE(slot.has_value());
      EXPECT_NE(table.files.entries[*slot].key, key);
    }
  }
}

// Covers the empty table, a single file, both sides of the step from one displacement pair to two,
// and a large set.
INSTANTIATE_TEST_SUITE_P(Sizes, AssetTableKeySets, ::testing::Values(0, 1, 5, 6, 1000));

TEST(AssetTable, DisplacementPairsAreOnePerFiveKeysRoundedUp) {
  const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {5, 1}, {6, 2}, {10, 2}, {151, 31}};
  for (const auto& [keys, pairs] : cases) {
    std::vector<std::string> owned;
    for (size_t i = 0; i < keys; ++i) owned.push_back("/k" + std::to_string(i));
    // The views point into the strings of owned, so they may be made only once that vector has
    // stopped growing; a reallocation would leave them dangling.
    const std::vector<std::string_view> views(owned.begin(), owned.end());
    Result<PerfectHashLayout> layout = build_perfect_hash(views);
    ASSERT_TRUE(layout.ok()) << layout.error();
    EXPECT_EQ(layout->displacements.size(), pairs) << keys << " keys";
    // As many distinct slots as keys means that no two keys share one, which is what makes the
    // hash perfect.
    EXPECT_EQ(std::set<size_t>(layout->slots.begin(), layout->slots.end()).size(), keys);
  }
}

// The same input must give the same hash key, blob and displacements, so that generating the table
// again does not change it.
TEST(AssetTable, BuildsAreReproducible) {
  const std::vector<AssetFile> files = numbered_files(40);
  const AssetTableData a = build_data(files);
  const AssetTableData b = build_data(files);
  EXPECT_EQ(a.file_hash_key, b.file_hash_key);
  EXPECT_EQ(a.blob, b.blob);
  // Must be fatal, because the loop indexes both lists by the length of the first.
  ASSERT_EQ(a.file_displacements.size(), b.file_displacements.size());
  for (size_t i = 0; i < a.file_displacements.size(); ++i) {
    EXPECT_EQ(a.file_displacements[i].d1, b.file_displacements[i].d1);
    EXPECT_EQ(a.file_displacements[i].d2, b.file_displacements[i].d2);
  }
}

// The two contents differ, so neither could stand for the key; the whole build fails instead of
// letting one entry win.
TEST(AssetTable, DuplicateKeysAreRefused) {
  Result<AssetTableData> data = build_asset_table_data({{"/a.txt", "1"}, {"/a.txt", "2"}});
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error(), "DUPLICATE_KEY");
}

TEST(AssetTable, IdenticalFilesShareOneStream) {
  const std::string frame(5000, 'x');
  const std::vector<AssetFile> files = {
      {"/assets/animations/idle1/idle_026.png", frame},
      {"/assets/animations/idle2/idle_026.png", frame},
      {"/assets/animations/idle1/idle_027.png", frame},
      {"/assets/other.png", "something else"},
  };
  const OwnedAssetTable owned = build(files);
  // Three of the four files are equal, which leaves one stream for the frame and one for the other
  // file.
  EXPECT_EQ(owned.data().distinct_streams, 2u);

  const AssetTable& table = owned.table();
  const AssetEntry* a = table.files.find("/assets/animations/idle1/idle_026.png");
  const AssetEntry* b = table.files.find("/assets/animations/idle2/idle_026.png");
  const AssetEntry* c = table.files.find("/assets/animations/idle1/idle_027.png");
  const AssetEntry* other = table.files.find("/assets/other.png");
  ASSERT_TRUE(a && b && c && other);
  // Compares addresses, not contents: equal pointers prove that the entries share the same stored
  // bytes rather than holding equal copies.
  EXPECT_EQ(a->data.data(), b->data.data());
  EXPECT_EQ(a->data.data(), c->data.data());
  EXPECT_NE(a->data.data(), other->data.data());
  EXPECT_EQ(table.lookup("/assets/animations/idle2/idle_026.png"), frame);

  size_t key_bytes = 0;
  for (const AssetFile& file : files) key_bytes += file.key.size();
  // The blob holds the text of every key plus each distinct stream once, and nothing else. Storing
  // the frame again for each of its keys would make it larger than this sum.
  EXPECT_EQ(owned.data().blob.size(), key_bytes + a->data.size() + other->data.size());
}

TEST(AssetTable, EveryStreamDeclaresATwentyTwoBitWindow) {
  std::string noise;
  uint32_t state = 12345;
  for (int i = 0; i < 4000; ++i) {
    // A fixed seed gives the same bytes on every run, and the unsigned arithmetic wraps modulo
    // 2^32 by definition. Only the top eight bits are used, because the low bits of such a
    // generator repeat after short periods.
    state = state * 1664525u + 1013904223u;
    noise.push_back(static_cast<char>(state >> 24));
  }
  const std::vector<AssetFile> files = {
      {"/empty.txt", ""}, {"/noise.png", noise}, {"/text.js", std::string(10000, 'a')}};
  const OwnedAssetTable owned = build(files);
  for (const AssetEntry& entry : owned.table().enumerate()) {
    // Even the empty file must have a stream of at least one byte, since its header is read next.
    ASSERT_FALSE(entry.data.empty()) << entry.key;
    // RFC 7932 9.1: WBITS 22 is the first bit 1 and the next three 5 (17 + 5).
    EXPECT_EQ(static_cast<unsigned char>(entry.data[0]) & 0x0f, 0x0b) << entry.key;
  }
  EXPECT_EQ(owned.table().lookup("/empty.txt"), "");
  EXPECT_EQ(owned.table().lookup("/noise.png"), noise);
  // Incompressible data is stored, not expanded beyond a few bytes of framing.
  EXPECT_LE(owned.table().files.find("/noise.png")->data.size(), noise.size() + 8);
}

TEST(AssetTable, TwoLookupsGiveIndependentEqualBuffers) {
  const OwnedAssetTable owned = build({{"/index.html", "<!doctype html><div id=\"root\"></div>"}});
  std::optional<std::string> first = owned.table().lookup("/index.html");
  const std::optional<std::string> second = owned.table().lookup("/index.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_NE(first->data(), second->data());
  (*first)[0] = '?';
  // The first buffer has just been changed, so an equal result here shows that lookup decodes into
  // a new string each time and callers cannot alter the table.
  EXPECT_EQ(owned.table().lookup("/index.html"), *second);
  EXPECT_FALSE(owned.table().lookup("index.html").has_value());
}

TEST(AssetTable, EnumerateYieldsEveryStoredStreamInSlotOrder) {
  const std::vector<AssetFile> files = numbered_files(23);
  const OwnedAssetTable owned = build(files);
  const AssetTable& table = owned.table();
  const std::span<const AssetEntry> entries = table.enumerate();
  ASSERT_EQ(entries.size(), files.size());
  std::set<std::string_view> keys;
  for (size_t slot = 0; slot < entries.size(); ++slot) {
    // The position in the enumeration is the slot the hash gives for that key, so both views of
    // the table agree on where an entry lives.
    EXPECT_EQ(table.files.slot(entries[slot].key), slot);
    // Entries expose the compressed stream, so it has to be decoded before it can match what
    // lookup returns.
    EXPECT_EQ(brotli_decode(entries[slot].data), table.lookup(entries[slot].key));
    keys.insert(entries[slot].key);
  }
  // Equal counts alone would allow one file to appear twice and another to be missing; the set
  // rules that out.
  EXPECT_EQ(keys.size(), files.size());
}

// --- broken streams ----------------------------------------------------------------------

// A table whose "/index.html" and "/assets/app.js" streams are damaged by `damage`.
OwnedAssetTable damaged_table(void (*damage)(AssetTableData&, size_t slot)) {
  std::string page = "<!doctype html><html lang=\"uz\"><head><title>Qorvex</title></head>";
  for (int i = 0; i < 50; ++i) page += "<p>paragraph " + std::to_string(i) + "</p>";
  std::string script;
  for (int i = 0; i < 50; ++i) script += "export const value" + std::to_string(i) + " = " + std::to_string(i * i) + ";\n";
  // The page and the script are long enough for their streams to survive losing a few bytes from
  // the length, while the icon stays undamaged as a control. Damage is done on the plain data,
  // before the table is made from it.
  AssetTableData data = build_data({{"/index.html", page}, {"/assets/app.js", script}, {"/favicon.png", "png"}});
  // Slots depend on the hash and not on the order of the files, so each is found by its key.
  damage(data, slot_in_data(data, "/index.html"));
  damage(data, slot_in_data(data, "/assets/app.js"));
  return OwnedAssetTable(std::move(data));
}

// Shortens only the recorded range; the blob keeps its bytes. The length is unsigned, so the
// stream must have at least five bytes or the subtraction would wrap around.
void truncate_stream(AssetTableData& data, size_t slot) { data.files[slot].data.length -= 5; }

// Every byte after the first becomes 0xff, which this stream's decoder rejects (the tests
// below check that it does).
void corrupt_stream(AssetTableData& data, size_t slot) {
  const auto range = data.files[slot].data;
  // Starts at 1 because the first byte carries the window size: the header stays readable and the
  // failure comes from the stream's contents.
  for (uint64_t i = 1; i < range.length; ++i) data.blob[range.offset + i] = '\xff';
}

// The name becomes part of the generated test name, so it may contain only letters, digits and
// underscores.
struct DamageCase {
  const char* name;
  void (*damage)(AssetTableData&, size_t);
};

class BrokenStreams : public ::testing::TestWithParam<DamageCase> {};

TEST_P(BrokenStreams, LookupReportsADecodeFailureAndLogsIt) {
  const OwnedAssetTable owned = damaged_table(GetParam().damage);
  const AssetTable& table = owned.table();
  // The checked lookup keeps a broken file apart from an absent one, and damage to two streams
  // must not affect the third.
  EXPECT_EQ(table.lookup_checked("/index.html").status, AssetLookup::Status::DecodeFailed);
  EXPECT_EQ(table.lookup_checked("/assets/app.js").status, AssetLookup::Status::DecodeFailed);
  EXPECT_EQ(table.lookup_checked("/favicon.png").status, AssetLookup::Status::Found);

  CaptureSink* sink = capture_sink();
  // Drops whatever the lookups above or earlier tests have logged, so that the count below covers
  // one lookup only.
  if (sink) sink->take();
  // An empty optional looks the same for a missing and for a broken file, so the log record is the
  // only sign of the damage at this level.
  EXPECT_FALSE(table.lookup("/assets/app.js").has_value());
  // The record can be checked only if this program's sink was installed; otherwise the returned
  // value alone is tested.
  if (sink) {
    const std::vector<std::string> records = sink->take();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "ERROR qorvex_lib::assets ASSET_DECODE_FAILED: /assets/app.js");
  }
}

TEST_P(BrokenStreams, ResolveReportsAnErrorInsteadOfFallingBackToThePage) {
  const OwnedAssetTable owned = damaged_table(GetParam().damage);
  const AssetTable& table = owned.table();

  // Falling back to the page would answer a script request with HTML and hide the damage, so a
  // file that exists but cannot be decoded has to end in an error.
  Result<ServedAsset> script = resolve_asset(table, "qorvex://localhost/assets/app.js");
  ASSERT_FALSE(script.ok());
  EXPECT_EQ(script.error(), "ASSET_DECODE_FAILED: /assets/app.js");

  // No file is called settings, so the request falls back to the page, which is itself damaged.
  // The error names the key that failed and not the path requested.
  Result<ServedAsset> page = resolve_asset(table, "qorvex://localhost/settings");
  ASSERT_FALSE(page.ok());
  EXPECT_EQ(page.error(), "ASSET_DECODE_FAILED: /index.html");

  Result<ServedAsset> icon = resolve_asset(table, "qorvex://localhost/favicon.png");
  ASSERT_TRUE(icon.ok()) << icon.error();
  EXPECT_EQ(icon->bytes, "png");
}

INSTANTIATE_TEST_SUITE_P(Damage, BrokenStreams,
                         ::testing::Values(DamageCase{"truncated", &truncate_stream},
                                           DamageCase{"corrupted", &corrupt_stream}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- policy hashes -----------------------------------------------------------------------

TEST(AssetTable, ScriptHashSourcesAreBase64Sha256InQuotes) {
  EXPECT_EQ(script_hash_source(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_EQ(script_hash_source("abc"), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
  // The length is the same for every script: two quotes, the seven characters of "sha256-" and 44
  // base64 characters for a 32-byte digest make 53.
  EXPECT_EQ(script_hash_source("console.log(1)").size(), 53u);
}

TEST(AssetTable, PolicyHashesGiveTheGlobalHashesThenThePageList) {
  const std::vector<AssetFile> files = {
      {"/index.html", "<!doctype html>"},
      {"/quick.html", "<!doctype html><p>"},
      {"/assets/a.js", "abc"},
      {"/assets/b.js", ""},
      {"/assets/c.js", "console.log(1)"},
      {"/assets/style.css", "body{}"},
      {"/assets/lib.json", "{}"},
  };
  const OwnedAssetTable owned = build(files);
  const AssetTable& table = owned.table();

  // Only the three ".js" files count. The style sheet is left out, and so is lib.json, whose
  // extension merely begins like ".js"; the empty script still gets a hash.
  ASSERT_EQ(table.global_hashes.size(), 3u);
  for (size_t i = 0; i < table.global_hashes.size(); ++i) {
    EXPECT_EQ(table.global_hashes[i].kind, PolicyHash::Kind::Script);
    EXPECT_EQ(table.global_hashes[i].source.size(), 53u);
    if (i > 0) {
      // Strictly ascending order makes the list independent of the order of the files and also
      // rules out duplicates.
      EXPECT_LT(table.global_hashes[i - 1].source, table.global_hashes[i].source);
    }
  }
  std::set<std::string_view> sources;
  for (const PolicyHash& hash : table.global_hashes) sources.insert(hash.source);
  EXPECT_TRUE(sources.count("'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='"));
  EXPECT_TRUE(sources.count("'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"));

  // One page entry per ".html" file, each with an empty list of its own.
  EXPECT_EQ(table.page_hashes.entries.size(), 2u);
  EXPECT_EQ(table.page_hashes.displacements.size(), 1u);
  ASSERT_NE(table.page_hashes.find("/index.html"), nullptr);
  EXPECT_TRUE(table.page_hashes.find("/index.html")->hashes.empty());
  ASSERT_NE(table.page_hashes.find("/quick.html"), nullptr);
  EXPECT_EQ(table.page_hashes.find("/assets/a.js"), nullptr);

  // The result is the same for a page with an empty list, for a script and for an unknown key: the
  // global hashes in their stored order.
  for (const char* key : {"/index.html", "/assets/a.js", "/nothing"}) {
    const std::vector<PolicyHash> hashes = table.policy_hashes(key);
    ASSERT_EQ(hashes.size(), 3u) << key;
    for (size_t i = 0; i < hashes.size(); ++i) {
      EXPECT_EQ(hashes[i].source, table.global_hashes[i].source) << key;
    }
  }
}

// Tables built from files give each page an empty list, so this one is put together by hand to
// show that a page's own hashes follow the global ones.
TEST(AssetTable, PolicyHashesAppendThePagesOwnList) {
  const PolicyHash globals[] = {{PolicyHash::Kind::Script, "'sha256-global'"}};
  const PolicyHash own[] = {{PolicyHash::Kind::Style, "'sha256-own'"}};
  const PageHashEntry pages[] = {{"/index.html", own}};
  // With a single page, slot 0 is the only valid slot and one pair is enough. An unknown page can
  // then be told apart only by comparing keys, as the last check does.
  const Displacement pairs[] = {{0, 0}};
  AssetTable table{{}, globals, {pairs, pages, 0}};
  const std::vector<PolicyHash> page = table.policy_hashes("/index.html");
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].source, "'sha256-global'");
  EXPECT_EQ(page[1].source, "'sha256-own'");
  EXPECT_EQ(page[1].kind, PolicyHash::Kind::Style);
  EXPECT_EQ(table.policy_hashes("/other.html").size(), 1u);
}

// --- request paths -----------------------------------------------------------------------

TEST(AssetKeyForPath, SplitsAtBothSeparatorsAndDropsEmptyAndDotSegments) {
  // Only empty and "." segments vanish. A ".." is kept as an ordinary segment, so
  // "assets/../index.html" turns into "/assets/../index.html", which does not climb and matches no
  // ordinary file. A path with no segments left gives "/".
  const std::pair<std::string, std::string> cases[] = {
      {"index.html", "/index.html"},
      {"/index.html", "/index.html"},
      {"assets/app.js", "/assets/app.js"},
      {"assets\\app.js", "/assets/app.js"},
      {"assets//./app.js", "/assets/app.js"},
      {"./assets/app.js/", "/assets/app.js"},
      {"assets/../index.html", "/assets/../index.html"},
      {"", "/"},
      {"/", "/"},
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(asset_key_for_path(path), key) << path;
}

const char kPage[] = "<!doctype html><html lang=\"uz\"><div id=\"root\"></div></html>";
const char kEntryScript[] = "/assets/index-CJwNQuKZ.js";

// Besides ordinary files, the set has a name with a bare percent sign and one with U+FFFD, so that
// a request with a bad escape or an undecodable byte has a file to hit.
std::vector<AssetFile> site_files() {
  return {
      {"/index.html", kPage},
      {"/favicon.png", "favicon bytes"},
      {kEntryScript, "console.log('entry')"},
      {"/assets/index-BijpOokR.css", "body{margin:0}"},
      {"/assets/app-icon.png", "icon bytes"},
      {"/docs/index.html", "<p>docs</p>"},
      {"/about.html", "<p>about</p>"},
      {"/100%.txt", "percent"},
      {"/\xEF\xBF\xBD.txt", "replacement"},
  };
}

TEST(ResolveAsset, AnswersEachRequestWithTheFileOfTheRightKey) {
  const OwnedAssetTable owned = build(site_files());
  // Query and fragment are cut off, and escapes are decoded before the path is split, so %5C
  // separates segments like a backslash. Scheme and host ignore case, while paths do not:
  // "/Index.html" gets the page only through the fallback. A path may also match with ".html" or
  // "/index.html" added. Another scheme, host or port never reaches the icon, only the page.
  const std::pair<std::string, std::string> cases[] = {
      {"qorvex://localhost", "/index.html"},
      {"qorvex://localhost/", "/index.html"},
      {"qorvex://localhost/index.html", "/index.html"},
      {"index.html", "/index.html"},  // the quick-note window's page address
      {"", "/index.html"},
      {"qorvex://localhost/assets/index-CJwNQuKZ.js?v=2#top", kEntryScript},
      {"qorvex://localhost/assets/index-CJwNQuKZ.js#top?v=2", kEntryScript},
      {"qorvex://localhost/assets/index-CJwNQuKZ.js/", kEntryScript},
      {"qorvex://localhost/assets/index%2DCJwNQuKZ.js", kEntryScript},
      {"qorvex://localhost/assets%5Cindex-CJwNQuKZ.js", kEntryScript},
      {"qorvex://localhost/assets\\index-CJwNQuKZ.js", kEntryScript},
      {"qorvex://localhost/./assets//index-CJwNQuKZ.js", kEntryScript},
      {"QORVEX://LOCALHOST/favicon.png", "/favicon.png"},
      {"qorvex://localhost/Index.html", "/index.html"},
      {"qorvex://localhost/settings", "/index.html"},
      {"qorvex://localhost/assets/missing-AAAAAAAA.js", "/index.html"},
      {"qorvex://localhost/assets/../index.html", "/index.html"},
      {"qorvex://localhost/docs", "/docs/index.html"},
      {"qorvex://localhost/docs/", "/docs/index.html"},
      {"qorvex://localhost/about", "/about.html"},
      {"qorvex://localhost/100%.txt", "/100%.txt"},
      {"qorvex://localhost/%FF.txt", "/\xEF\xBF\xBD.txt"},
      {"https://example.com/favicon.png", "/index.html"},
      {"qorvex://localhost.example/favicon.png", "/index.html"},
      {"qorvex://localhost:8080/favicon.png", "/index.html"},
  };
  std::map<std::string, std::string> bytes_of;
  for (const AssetFile& file : site_files()) bytes_of[file.key] = file.bytes;
  for (const auto& [url, key] : cases) {
    Result<ServedAsset> served = resolve_asset(owned.table(), url);
    ASSERT_TRUE(served.ok()) << url << ": " << served.error();
    // The key is compared as well as the bytes, so a failure shows which file was chosen for the
    // address.
    EXPECT_EQ(served->key, key) << url;
    EXPECT_EQ(served->bytes, bytes_of[key]) << url;
  }
}

TEST(ResolveAsset, ATableWithoutThePageAnswersNotFoundNamingThePath) {
  const OwnedAssetTable owned = build({{"/favicon.png", "icon"}});
  Result<ServedAsset> missing = resolve_asset(owned.table(), "qorvex://localhost/assets/x%2Dy.js?v=1");
  ASSERT_FALSE(missing.ok());
  // The error carries the decoded path without query or leading slash, unlike decode errors, which
  // name the table key. Not even the fallback page exists here, so the request cannot be answered.
  EXPECT_EQ(missing.error(), "ASSET_NOT_FOUND: assets/x-y.js");

  const OwnedAssetTable empty = build({});
  Result<ServedAsset> nothing = resolve_asset(empty.table(), "qorvex://localhost/");
  ASSERT_FALSE(nothing.ok());
  // A root request is reported under the name of the page it stands for, because its own path is
  // empty.
  EXPECT_EQ(nothing.error(), "ASSET_NOT_FOUND: index.html");
}

TEST(ContentType, FollowsTheExtensionOfTheKey) {
  // Case is ignored in the extension, and only a dot inside the last segment counts, so
  // "/assets.js/file" has none. A name that merely starts with a dot, such as "/.js", has no
  // extension either. Whatever is not recognised is sent as plain bytes.
  const std::pair<std::string, std::string> cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-CJwNQuKZ.js", "text/javascript"},
      {"/assets/index-BijpOokR.css", "text/css"},
      {"/favicon.png", "image/png"},
      {"/assets/FRAME.PNG", "image/png"},
      {"/manifest.json", "application/json"},
      {"/assets/logo.svg", "image/svg+xml"},
      {"/favicon.ico", "image/x-icon"},
      {"/assets/font.woff2", "font/woff2"},
      {"/assets/chime.wav", "audio/wav"},
      {"/robots.txt", "text/plain"},
      {"/assets/data.bin", "application/octet-stream"},
      {"/assets/noextension", "application/octet-stream"},
      {"/assets.js/file", "application/octet-stream"},
      {"/.js", "application/octet-stream"},
  };
  for (const auto& [key, type] : cases) EXPECT_EQ(content_type_for_key(key), type) << key;
}

// --- the table generated from the real front end -----------------------------------------

#ifdef QORVEX_ASSETS_DIST_DIR
TEST(EmbeddedAssets, HoldsEveryFileOfTheBuiltFrontEnd) {
  namespace fs = std::filesystem;
  const fs::path dist = QORVEX_ASSETS_DIST_DIR;
  // The folder is read when the test runs, so without a built front end there is nothing to
  // compare with and the test is skipped rather than failed.
  if (!fs::exists(dist / "index.html")) GTEST_SKIP() << "the front end has not been built (" << dist << ")";

  const AssetTable& table = embedded_assets();
  size_t files = 0;
  size_t scripts = 0;
  for (const auto& item : fs::recursive_directory_iterator(dist)) {
    if (!item.is_regular_file()) continue;
    // generic_string writes forward slashes on every platform, as the table keys do: a file
    // assets/a.js below dist becomes "/assets/a.js".
    const std::string key = "/" + item.path().lexically_relative(dist).generic_string();
    // Binary mode prevents line ending conversion on Windows, which would make equal files look
    // different.
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::optional<std::string> stored = table.lookup(key);
    ASSERT_TRUE(stored.has_value()) << key;
    // Comparing inside EXPECT_TRUE keeps the contents of a whole file out of the failure message.
    EXPECT_TRUE(*stored == bytes.str()) << key << " differs from the file";
    ++files;
    if (key.size() > 3 && key.ends_with(".js")) ++scripts;
  }
  // Every file on disk was found above, so an equal count means that the table holds no file which
  // has since left the folder.
  EXPECT_EQ(table.enumerate().size(), files);
  EXPECT_EQ(table.global_hashes.size(), scripts);
  EXPECT_FALSE(table.lookup("/assets/not-a-file-XXXXXXXX.js").has_value());
  EXPECT_FALSE(table.lookup("index.html").has_value());
  EXPECT_NE(table.page_hashes.find("/index.html"), nullptr);
}
#else
// Keeps the test's name present in builds without the generated table, where it shows up as
// skipped instead of silently missing.
TEST(EmbeddedAssets, HoldsEveryFileOfTheBuiltFrontEnd) {
  GTEST_SKIP() << "test_context is not linked with qorvex_assets";
}
#endif

}  // namespace
}  // namespace qorvex
