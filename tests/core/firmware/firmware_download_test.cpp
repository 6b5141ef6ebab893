/*
 * Downloads firmware images from a local HTTPS server and checks what lands on the disk, which
 * events are sent and which error text comes back. A test publishes an image with release(), may
 * change the returned arguments or the fixture's hooks, clock or key, then calls download(). The
 * path under test checks the arguments and the key, fetches into FirmwareDownloads, verifies
 * length, digest and signature, and then renames the image and its record into place under
 * Firmware. The FileSystemHooks classes watch or break that last step.
 */
#include "core/firmware/firmware_download.h"

#include "core/crypto/digest.h"
#include "core/firmware/image_record.h"
#include "core/firmware/signing_key.h"
#include "platform/linux/posix_file_system.h"
#include "support/recording_events.h"
#include "support/fake_cloud.h"
#include "support/scratch_dir.h"
#include "support/tls_test_server.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so a missing file never equals a non-empty
// image.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// perms::mask keeps the set-id and sticky bits too, so a stray one would also fail a comparison.
unsigned mode_of(const fs::path& path) {
  return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
}

// The same length and seed give the same bytes. i * 31 alone repeats every 256 bytes; i >> 7 adds
// one more for each further 128, so neighbouring blocks differ and a misplaced one changes the
// image.
std::string image_of(std::size_t n, char seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(seed + i * 31 + (i >> 7));
  return bytes;
}

// Only names the folders and never creates them, so a test can tell whether the downloader did.
class LocalFolders : public AppFolders {
 public:
  explicit LocalFolders(fs::path root) : root_(std::move(root)) {}
  Result<fs::path> roaming_data_dir() override { return root_ / "roaming"; }
  Result<fs::path> local_data_dir() override { return root_ / "local"; }

 private:
  fs::path root_;
};

// Renames nothing: storing the image fails however it is tried.
class NoRename : public FileSystemHooks {
 public:
  // A hook returns the errno value itself; this one surfaces as "Permission denied (os error 13)".
  int rename(const fs::path&, const fs::path&) override { return EACCES; }
};

// Looks at the target the moment the image is renamed over it.
class WatchedRename : public FileSystemHooks {
 public:
  int rename(const fs::path& from, const fs::path& to) override {
    if (to.extension() != ".bin") return FileSystemHooks::rename(from, to);  // the image's record
    std::ifstream in(to, std::ios::binary);
    std::stringstream held;
    held << in.rdbuf();
    // Inserting the buffer sets flags on `held`, not on `in`, so `in` is false only when the open
    // failed. That tells an empty target from a missing one.
    target_before.push_back(in ? held.str() : "(no file)");
    return FileSystemHooks::rename(from, to);
  }
  // One entry for each rename onto a .bin file, with the content it was about to replace.
  std::vector<std::string> target_before;
};

// The downloads folder on another file system than the image folder: a rename from one
// folder to the other fails, one inside a folder works.
class CrossDeviceRename : public WatchedRename {
 public:
  int rename(const fs::path& from, const fs::path& to) override {
    // EXDEV is what rename gives between file systems. Comparing parent folders refuses a move
    // from FirmwareDownloads to the build folder but lets through a rename beside the image, which
    // WatchedRename then notes.
    if (from.parent_path() != to.parent_path()) return EXDEV;
    return WatchedRename::rename(from, to);
  }
};

// Something else writes to the partial file once the image has been verified, just
// before it is stored.
class PartialFileChangedAfterTheChecks : public FileSystemHooks {
 public:
  explicit PartialFileChangedAfterTheChecks(fs::path partial_dir) : partial_dir_(std::move(partial_dir)) {}
  int rename(const fs::path& from, const fs::path& to) override {
    // The damage is done before the rename is passed on, so a store step that moved or re-read the
    // partial file would end up with these bytes.
    for (const auto& entry : fs::directory_iterator(partial_dir_)) {
      std::ofstream(entry.path(), std::ios::binary | std::ios::trunc) << "not what was verified";
    }
    return FileSystemHooks::rename(from, to);
  }

 private:
  fs::path partial_dir_;
};

// Notes the mode of each partial file the moment the image is renamed into place.
class PartialFileModes : public FileSystemHooks {
 public:
  explicit PartialFileModes(fs::path partial_dir) : partial_dir_(std::move(partial_dir)) {}
  int rename(const fs::path& from, const fs::path& to) override {
    // Iterating a missing folder throws, so the downloads folder must still exist at each rename.
    for (const auto& entry : fs::directory_iterator(partial_dir_)) modes.push_back(mode_of(entry.path()));
    return FileSystemHooks::rename(from, to);
  }
  std::vector<unsigned> modes;

 private:
  fs::path partial_dir_;
};

class FirmwareDownloadTest : public testing::FakeCloudSuite {
 protected:
  void SetUp() override {
    if (!cloud_->ready()) GTEST_SKIP() << "the fake cloud needs node";
    HttpClientSettings settings;
    // The local server's certificate is checked against this CA file.
    settings.ca_file = cloud_->ca_file();
    auto client = HttpClient::create(settings);
    ASSERT_TRUE(client.ok()) << client.error();
    http = std::move(client).value();
  }

  // Publishes `image` on the fake cloud and describes it as a release would.
  DownloadArgs release(const std::string& name, const std::string& image, const std::string& query = "") {
    // Size, digest and signature are taken from the very bytes published, so the arguments are
    // valid until a test changes them. Reusing a name replaces the earlier image. `query` goes
    // only into the URL and asks the server for special behaviour, such as an error status or a
    // short body.
    std::ofstream(cloud_->images() / name, std::ios::binary | std::ios::trunc) << image;
    return DownloadArgs{cloud_->url("/firmware/" + name + query), image.size(), sha256_hex(image),
                        signer.sign_base64(image), "1.4.0", 57};
  }

  // Everything is built anew for each call, so a change to `hooks`, `key` or `now` counts from the
  // next download. `hooks` is not owned: the object it points to must live through the last
  // download that uses it.
  Result<DownloadResult> download(const DownloadArgs& args) {
    PosixFileSystem files(*hooks);
    DataFolders folders(app, files);
    FirmwareDownloader downloader{*http, folders, events, key, now};
    return download_firmware(downloader, args);
  }

  fs::path local() { return scratch.path() / "local"; }
  // Fits the version 1.4.0 and build 57 that release() fills in; a test that changes either must
  // use result->path instead.
  fs::path final_path() { return local() / "Firmware/esp32s3-amoled-1.64/1.4.0/57/qorvex-1.4.0-57.bin"; }
  bool no_partial_files() {
    std::error_code ec;
    // exists() is asked first because is_empty() with an error code returns false for a missing
    // folder, which counts as clean here.
    return !fs::exists(local() / "FirmwareDownloads") || fs::is_empty(local() / "FirmwareDownloads", ec);
  }


  testing::ScratchDir scratch;
  LocalFolders app{scratch.path()};
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  // Initialised from `signer`, so it must stay declared below it.
  std::string key = signer.public_key_base64();
  FileSystemHooks* hooks = &FileSystemHooks::system();
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
  std::unique_ptr<HttpClient> http;
};


TEST_F(FirmwareDownloadTest, VerifiedImageLandsInItsBoardVersionAndBuildFolder) {
  const std::string image = image_of(200000, 'a');
  auto result = download(release("good.bin", image));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->path, final_path().string());
  EXPECT_EQ(result->size, image.size());
  EXPECT_EQ(to_json(*result).dump(), R"({"path":")" + final_path().string() + R"(","size":200000})");
  EXPECT_EQ(read_file(final_path()), image);
  EXPECT_TRUE(no_partial_files());

  auto sent = events.take();
  // How many progress events arrive depends on timing and chunks. Three is the least: the first
  // chunk, the end of the body and the start of verifying.
  ASSERT_GE(sent.size(), 3u);
  EXPECT_TRUE(sent.front().starts_with("firmware://download {\"received\":"));
  EXPECT_EQ(sent[sent.size() - 2], R"(firmware://download {"received":200000,"total":200000})");
  EXPECT_EQ(sent.back(), "firmware://verifying null");
}

// The transfer proves the stored image again against this record before it sends a byte.
TEST_F(FirmwareDownloadTest, RecordOfWhatWasVerifiedLiesBesideTheImageForTheUserOnly) {
  const std::string image = image_of(5000, 's');
  const DownloadArgs args = release("recorded.bin", image);
  ASSERT_TRUE(download(args).ok());
  // Read back from the disk, so this also shows that the written record can be parsed again.
  const auto record = read_image_record(system_file_system(), final_path());
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->sha256, sha256_hex(image));
  EXPECT_EQ(record->signature, args.signature);
  EXPECT_TRUE(check_image_against_record(image, *record, key).ok());
  EXPECT_EQ(fs::status(image_record_path(final_path())).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FirmwareDownloadTest, FoldersAndFilesOfADownloadAreTheUsersAlone) {
  // With 022 new files would be readable by others, so the modes below must be set by the program.
  // The old umask is restored before the first assertion that can leave the test.
  const mode_t usual_umask = ::umask(022);
  PartialFileModes partial_modes(local() / "FirmwareDownloads");
  hooks = &partial_modes;
  const auto result = download(release("private.bin", image_of(3000, 'u')));
  ::umask(usual_umask);
  ASSERT_TRUE(result.ok()) << result.error();

  EXPECT_EQ(partial_modes.modes, (std::vector<unsigned>{0600, 0600})) << "at the image's and the record's rename";
  // Every level below the data folder is checked, since making a nested path in one call can leave
  // the middle folders with default modes.
  const fs::path board = local() / "Firmware/esp32s3-amoled-1.64";
  for (const fs::path& folder :
       {local() / "FirmwareDownloads", local() / "Firmware", board, board / "1.4.0", final_path().parent_path()}) {
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  }
  EXPECT_EQ(mode_of(final_path()), 0600u);
  EXPECT_EQ(mode_of(image_record_path(final_path())), 0600u);
}

TEST_F(FirmwareDownloadTest, StoredImageIsTheVerifiedBytesNotThePartialFileOnTheDisk) {
  PartialFileChangedAfterTheChecks tamper(local() / "FirmwareDownloads");
  hooks = &tamper;
  const std::string image = image_of(7000, 't');
  // The download still succeeds, as the changed partial file is neither stored nor left behind.
  ASSERT_TRUE(download(release("tampered.bin", image)).ok());
  EXPECT_EQ(read_file(final_path()), image);
  EXPECT_TRUE(no_partial_files());
}

// The only chunk reports 100 of 100 as the first progress, and the end of the body reports again
// whatever came before. The two equal lines are therefore both expected.
TEST_F(FirmwareDownloadTest, OneChunkBodyReportsTwiceThenVerifies) {
  const std::string image = image_of(100, 'b');
  ASSERT_TRUE(download(release("tiny.bin", image)).ok());
  EXPECT_EQ(events.take(), (std::vector<std::string>{R"(firmware://download {"received":100,"total":100})",
                                                     R"(firmware://download {"received":100,"total":100})",
                                                     "firmware://verifying null"}));
}

TEST_F(FirmwareDownloadTest, ProgressWaitsForItsIntervalExceptFirstAndLast) {
  auto frozen = std::chrono::steady_clock::now();
  now = [frozen] { return frozen; };  // no time passes: only the first chunk and the end report
  const std::string image = image_of(300000, 'c');
  // 300000 bytes in chunks of 20000 make 15 chunks, so a report for each would give far more than
  // three events.
  ASSERT_TRUE(download(release("slow.bin", image, "?chunk=20000&delayMs=5")).ok());
  auto sent = events.take();
  ASSERT_EQ(sent.size(), 3u);
  // The first report must come from an early chunk, not from the finished body.
  EXPECT_NE(sent[0], R"(firmware://download {"received":300000,"total":300000})");
  EXPECT_EQ(sent[1], R"(firmware://download {"received":300000,"total":300000})");
}

// `change` breaks one field of an otherwise valid release, so the expected error has a single
// cause.
struct CheckCase {
  const char* name;
  std::function<void(DownloadArgs&)> change;
  std::string error;
};

TEST_F(FirmwareDownloadTest, ChecksBeforeAnyNetworkOrFileAccess) {
  const DownloadArgs good = release("checks.bin", image_of(64, 'd'));
  // The sizes and lengths sit just past the limits: 3145729 is one byte over 3 MiB, and 33
  // characters is one over the longest version. The 63-byte signature is well-formed base64, so it
  // is refused for its length alone.
  const CheckCase cases[] = {
      {"plain http", [](DownloadArgs& a) { a.url = "http://127.0.0.1/firmware/x.bin"; }, "INSECURE_URL"},
      {"no URL", [](DownloadArgs& a) { a.url = "firmware.bin"; }, "INVALID_URL"},
      {"size 0", [](DownloadArgs& a) { a.expected_size = 0; }, "MANIFEST_INVALID: image size"},
      {"size above 3 MiB", [](DownloadArgs& a) { a.expected_size = 3145729; }, "MANIFEST_INVALID: image size"},
      {"63 digits", [](DownloadArgs& a) { a.sha256.pop_back(); }, "MANIFEST_INVALID: sha256"},
      {"65 digits", [](DownloadArgs& a) { a.sha256 += "0"; }, "MANIFEST_INVALID: sha256"},
      {"not hex", [](DownloadArgs& a) { a.sha256[5] = 'g'; }, "MANIFEST_INVALID: sha256"},
      {"33-character version", [](DownloadArgs& a) { a.version = std::string(33, '1'); }, "MANIFEST_INVALID: version"},
      {"hidden version", [](DownloadArgs& a) { a.version = ".1.4"; }, "MANIFEST_INVALID: version"},
      {"version with a slash", [](DownloadArgs& a) { a.version = "1/4"; }, "MANIFEST_INVALID: version"},
      {"version with a backslash", [](DownloadArgs& a) { a.version = "1\\4"; }, "MANIFEST_INVALID: version"},
      {"empty version", [](DownloadArgs& a) { a.version = ""; }, "MANIFEST_INVALID: version"},
      {"signature not base64", [](DownloadArgs& a) { a.signature = "###"; }, "MANIFEST_INVALID: signature"},
      {"63-byte signature", [](DownloadArgs& a) { a.signature = base64_encode(std::string(63, 'x')); },
       "MANIFEST_INVALID: signature"},
  };
  for (const auto& c : cases) {
    DownloadArgs args = good;
    c.change(args);
    EXPECT_EQ(download(args).error(), c.error) << c.name;
  }
  // release() writes only to the server's folder, so anything under local/ would have come from a
  // download.
  EXPECT_FALSE(fs::exists(local())) << "no folder was made";
  EXPECT_TRUE(events.take().empty());
}

TEST_F(FirmwareDownloadTest, SigningKeyIsCheckedBeforeTheNetwork) {
  const DownloadArgs args = release("key.bin", image_of(64, 'e'));
  // "AAAA" decodes to just 3 bytes. The last key has the full 32 bytes, so its refusal has to rest
  // on its value and not on its length.
  for (std::string bad : {std::string(testing::kPlaceholderSigningKey), std::string("AAAA"),
                          base64_encode(std::string(32, '\x02').replace(1, 31, 31, '\0'))}) {
    key = bad;
    EXPECT_EQ(download(args).error(), "MANIFEST_INVALID: signing key") << bad;
  }
  EXPECT_FALSE(fs::exists(local()));
}

TEST_F(FirmwareDownloadTest, LimitsAndCaseOfTheDigestThatPass) {
  // 3145728 is 3 * 1024 * 1024, the largest size accepted; one byte more is refused in the table
  // of early checks.
  const std::string image = image_of(3145728, 'f');
  DownloadArgs args = release("largest.bin", image);
  // toupper is defined only for unsigned char values and EOF, hence the inner cast. Upper-case
  // digits must pass both the format check and the comparison with the computed digest.
  for (char& c : args.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  args.version = std::string(32, '7');
  auto result = download(args);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->size, 3145728u);
}

TEST_F(FirmwareDownloadTest, ServerAndBodyFailuresLeaveNoPartialFile) {
  const std::string image = image_of(50000, 'g');
  const std::string other = sha256_hex("another image");
  struct Case {
    const char* name;
    DownloadArgs args;
    std::string error;
    bool verifying;  // the whole body arrived and the checks began
  };
  // Both variants are well-formed: a real digest of other bytes, and a genuine signature by a key
  // the fixture does not use. They pass the early checks and can fail only once the whole body is
  // in.
  DownloadArgs wrong_digest = release("body.bin", image);
  wrong_digest.sha256 = other;
  DownloadArgs foreign = release("body.bin", image);
  foreign.signature = testing::TestSigningKey().sign_base64(image);
  // A byte too many ends the transfer before verifying starts, while a missing byte is known only
  // when the body ends, so only the short body reaches verifying. The rows that publish body.bin
  // all write the same bytes, so building one row does not disturb another.
  const Case cases[] = {
      {"not found", release("body.bin", image, "?status=404"), "PACKAGE_MISSING: HTTP 404", false},
      {"server error", release("body.bin", image, "?status=503"), "PACKAGE_MISSING: HTTP 503", false},
      {"missing image", DownloadArgs{cloud_->url("/firmware/none.bin"), 10, other, foreign.signature, "1.4.0", 57},
       "PACKAGE_MISSING: HTTP 404", false},
      {"one byte more", release("body.bin", image, "?extra=1"), "CHECKSUM_FAILED: Expected 50000 bytes, received more.",
       false},
      {"one byte short", release("body.bin", image, "?truncate=49999"),
       "CHECKSUM_FAILED: Expected 50000 bytes, received 49999.", true},
      {"another digest", wrong_digest, "CHECKSUM_FAILED: Expected " + other + ", received " + sha256_hex(image) + ".",
       true},
      {"signed by another key", foreign, "MANIFEST_INVALID: Cloud firmware signature is invalid.", true},
      {"closed port", DownloadArgs{"https://127.0.0.1:" + std::to_string(testing::closed_port()) + "/x.bin", 10,
                                   other, foreign.signature, "1.4.0", 57},
       "NETWORK: connect", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download(c.args).error(), c.error) << c.name;
    EXPECT_TRUE(no_partial_files()) << c.name;
    EXPECT_FALSE(fs::exists(final_path())) << c.name;
    auto sent = events.take();
    const bool verifying = !sent.empty() && sent.back() == "firmware://verifying null";
    EXPECT_EQ(verifying, c.verifying) << c.name;
    if (std::string(c.name) == "one byte short") {
      // The last progress line gives what really arrived, not the expected size; it stands second
      // from the end because verifying follows it.
      EXPECT_EQ(sent[sent.size() - 2], R"(firmware://download {"received":49999,"total":50000})");
    }
  }
}

TEST_F(FirmwareDownloadTest, RedirectIsFollowedWhateverItsBody) {
  const std::string image = image_of(4096, 'h');
  // An endless redirect body would otherwise hold the download until its 120 s run out.
  for (std::string query : {"?redirect=1", "?redirect=1&redirectBody=100", "?redirect=1&redirectBody=1000000",
                            "?redirect=1&redirectBody=endless"}) {
    auto result = download(release("moved.bin", image, query));
    ASSERT_TRUE(result.ok()) << query << ": " << result.error();
    EXPECT_EQ(read_file(final_path()), image) << query;
  }
}

// The names on the server differ, but version and build are the same, so both images map to one
// path. The second is shorter, so leftover bytes of the first would show.
TEST_F(FirmwareDownloadTest, NewDownloadOfTheSameBuildReplacesTheImage) {
  ASSERT_TRUE(download(release("first.bin", image_of(3000, 'i'))).ok());
  const std::string newer = image_of(2000, 'j');
  auto second = download(release("second.bin", newer));
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->path, final_path().string());
  EXPECT_EQ(read_file(final_path()), newer);
}

// The hook refuses the direct move, so success means the image was written inside the build folder
// and renamed there, the only kind of rename let through.
TEST_F(FirmwareDownloadTest, FailedRenameFallsBackToACopy) {
  CrossDeviceRename cross;
  hooks = &cross;
  const std::string image = image_of(9000, 'k');
  auto result = download(release("copied.bin", image));
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(final_path()), image);
  EXPECT_TRUE(no_partial_files());
}

TEST_F(FirmwareDownloadTest, NewImageReplacesTheOldOneInOneStep) {
  const std::string older = image_of(3000, 'm');
  ASSERT_TRUE(download(release("older.bin", older)).ok());
  // Put in place after the older image is stored, so the list holds only the second download's
  // rename.
  WatchedRename watched;
  hooks = &watched;
  const std::string newer = image_of(2500, 'n');
  ASSERT_TRUE(download(release("newer.bin", newer)).ok());
  // The old image stood there until the rename put the new one in its place.
  EXPECT_EQ(watched.target_before, std::vector<std::string>{older});
  EXPECT_EQ(read_file(final_path()), newer);
}

TEST_F(FirmwareDownloadTest, CopyAcrossFileSystemsAlsoReplacesInOneStep) {
  const std::string older = image_of(3000, 'q');
  ASSERT_TRUE(download(release("first-copy.bin", older)).ok());
  CrossDeviceRename cross;
  hooks = &cross;
  const std::string newer = image_of(2500, 'r');
  ASSERT_TRUE(download(release("second-copy.bin", newer)).ok());
  // A single entry: the move refused with EXDEV is not noted, and the old image was still whole
  // when the copy was renamed over it.
  EXPECT_EQ(cross.target_before, std::vector<std::string>{older});
  EXPECT_EQ(read_file(final_path()), newer);
  EXPECT_EQ(std::distance(fs::directory_iterator(final_path().parent_path()), fs::directory_iterator()), 2)
      << "the image and its record";
}

TEST_F(FirmwareDownloadTest, ImageThatCannotBeStoredLeavesTheOldOneWhole) {
  const std::string older = image_of(3000, 'o');
  ASSERT_TRUE(download(release("kept.bin", older)).ok());
  NoRename no_rename;
  hooks = &no_rename;
  auto result = download(release("lost.bin", image_of(2500, 'p')));
  EXPECT_EQ(result.error(), "PACKAGE_MISSING: Permission denied (os error 13)");
  EXPECT_EQ(read_file(final_path()), older);
  // The record must still describe the old image; a new record beside old bytes would make the
  // stored pair fail its check.
  EXPECT_EQ(read_image_record(system_file_system(), final_path())->sha256, sha256_hex(older));
  EXPECT_EQ(std::distance(fs::directory_iterator(final_path().parent_path()), fs::directory_iterator()), 2)
      << "no temporary file is left beside the image and its record";
  EXPECT_TRUE(no_partial_files());
}

TEST_F(FirmwareDownloadTest, UnusableDataFolderIsReportedAsTheResolverSaysIt) {
  // The overrides are private here, yet calls through AppFolders reach them, as access is checked
  // on the type used for the call.
  class NoHome : public AppFolders {
    Result<fs::path> roaming_data_dir() override { return Error{"HOME is not set"}; }
    Result<fs::path> local_data_dir() override { return Error{"HOME is not set"}; }
  } no_home;
  DataFolders broken(no_home, system_file_system());
  // Built by hand because download() resolves its folders through `app`; the clock is left at its
  // default.
  FirmwareDownloader downloader{*http, broken, events, key};
  EXPECT_EQ(download_firmware(downloader, release("x.bin", image_of(10, 'l'))).error(),
            "PATH_UNAVAILABLE: HOME is not set");
}

}  // namespace
}  // namespace qorvex
