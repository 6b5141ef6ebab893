// Firmware downloads through the program's dispatcher (qorvex-dispatch) from the fake
// cloud over HTTPS: what each answer is, which events come, and which files are left
// behind; then a downloaded image all the way to the emulated device.
#include "child_processes.h"
#include "core/crypto/digest.h"
#include "support/ended_process.h"
#include "support/fake_cloud.h"
#include "support/scratch_dir.h"
#include "test_signing_key.h"
#include "support/ota_lines.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
using testing::DispatchProcess;
using testing::EmulatorProcess;

// Reads in binary so the bytes compare exactly with an image held in memory. A file that cannot be
// opened gives an empty string, so comparing it with a non-empty image fails instead of throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// The cloud is a static member of the suite, so lambdas without captures can use it. The scratch
// folder, the signing key and the program belong to a single test.
class DownloadDispatchTest : public testing::FakeCloudSuite {
 protected:
  // A skip here also keeps the test body from running, so the tests may use `program` without
  // checking it. The program gets the cloud's CA file for HTTPS and the public half of `signer`,
  // which makes images signed by `release` acceptable. One test calls this again to start the
  // program a second time on the same home.
  void SetUp() override {
    if (!cloud_->ready()) GTEST_SKIP() << "the fake cloud needs node";
    program.emplace(scratch / "home", std::map<std::string, std::string>{{"QORVEX_CA_FILE", cloud_->ca_file()}},
                    std::vector<std::string>{"--firmware-key", signer.public_key_base64()});
    ASSERT_TRUE(program->running());
  }

  // Publishes `image` and describes it as the cloud's release record would.
  Json release(const std::string& name, const std::string& image, uint64_t build, const std::string& query = "") {
    // The stream is a temporary that closes at the end of this statement, so the whole image is on
    // disk before any request asks for it.
    std::ofstream(cloud_->images() / name, std::ios::binary | std::ios::trunc) << image;
    // Size, digest and signature are all computed from `image`, so an unchanged record describes
    // it truthfully and a test can spoil one field at a time. `query` reaches the cloud in the URL
    // and changes its reply only: with "?truncate=49999" the record still promises the full 50000
    // bytes.
    return Json{{"args",
                 {{"url", cloud_->url("/firmware/" + name + query)},
                  {"expectedSize", image.size()},
                  {"sha256", sha256_hex(image)},
                  {"signature", signer.sign_base64(image)},
                  {"version", "1.4.0"},
                  {"build", build}}}};
  }

  // The version is fixed, so the build number alone decides the path: build 57 gives
  // ".../1.4.0/57/qorvex-1.4.0-57.bin". Two downloads of one build therefore aim at the same file,
  // whatever name the cloud serves them under.
  fs::path image_file(uint64_t build) {
    return program->local_data() / "Firmware/esp32s3-amoled-1.64/1.4.0" / std::to_string(build) /
           ("qorvex-1.4.0-" + std::to_string(build) + ".bin");
  }
  // A folder that does not exist counts as empty. It has to be tested first, because `is_empty`
  // throws on a missing path.
  bool no_partial_files() {
    const fs::path partial = program->local_data() / "FirmwareDownloads";
    return !fs::exists(partial) || fs::is_empty(partial);
  }


  // Members are destroyed in reverse order, so the program ends before the scratch folder it works
  // in is given up.
  testing::ScratchDir scratch;
  testing::TestSigningKey signer;
  std::optional<DispatchProcess> program;
};


std::string progress(uint64_t received, uint64_t total) {
  return R"(firmware://download {"received":)" + std::to_string(received) + R"(,"total":)" + std::to_string(total) +
         "} to all";
}

// How many progress events come depends on how the body arrives, so the test fixes only the ends
// of the list: it opens with a progress event, the last progress shows 200000 of 200000, and the
// verifying event follows it. That makes three events the least that can pass.
TEST_F(DownloadDispatchTest, VerifiedImageIsStoredAndReported) {
  const std::string image = testing::image_bytes(200000, 1);
  const std::string answer = program->call("firmware_download", release("good.bin", image, 57));
  EXPECT_EQ(answer, "ok " + Json({{"path", image_file(57).string()}, {"size", 200000}}).dump());
  EXPECT_EQ(read_file(image_file(57)), image);
  EXPECT_TRUE(no_partial_files());
  auto events = program->take_events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_TRUE(events.front().starts_with(R"(firmware://download {"received":)")) << events.front();
  EXPECT_EQ(events[events.size() - 2], progress(200000, 200000));
  EXPECT_EQ(events.back(), "firmware://verifying null to all");
}

// One way to spoil an otherwise valid download, either by the cloud's reply (`query`) or by an
// edit of the record (`change`).
struct FailedDownload {
  const char* name;
  uint64_t build;  // each case its own build, so its final file can be looked for
  std::string query;
  // Left empty where `query` alone causes the failure. Calling an empty function throws, so the
  // loop tests it first.
  std::function<void(Json&)> change;
  std::string answer;
  bool verifying;  // the whole body arrived and the checks began
};

// The `verifying` column shows when a fault is noticed. A surplus byte is refused while the body
// is still arriving, so no verifying event comes. A missing byte shows only once the body has
// ended, so 49999 of 50000 bytes are reported and the verifying event is sent before the error.
TEST_F(DownloadDispatchTest, FailuresLeaveNoFileBehind) {
  const std::string image = testing::image_bytes(50000, 2);
  const std::string other_digest = sha256_hex("another image");
  // A second key pair that signs the right bytes. Size and digest still match in that case, so the
  // signature check alone can refuse it.
  testing::TestSigningKey stranger;
  const FailedDownload cases[] = {
      {"not found", 60, "?status=404", {}, "error PACKAGE_MISSING: HTTP 404", false},
      {"no such image", 61, "", [](Json& a) { a["args"]["url"] = cloud_->url("/firmware/none.bin"); },
       "error PACKAGE_MISSING: HTTP 404", false},
      {"one byte too long", 62, "?extra=1", {}, "error CHECKSUM_FAILED: Expected 50000 bytes, received more.", false},
      {"one byte too short", 63, "?truncate=49999", {}, "error CHECKSUM_FAILED: Expected 50000 bytes, received 49999.",
       true},
      {"wrong digest", 64, "", [&](Json& a) { a["args"]["sha256"] = other_digest; },
       "error CHECKSUM_FAILED: Expected " + other_digest + ", received " + sha256_hex(image) + ".", true},
      {"another key's signature", 65, "", [&](Json& a) { a["args"]["signature"] = stranger.sign_base64(image); },
       "error MANIFEST_INVALID: Cloud firmware signature is invalid.", true},
      {"plain http", 66, "", [](Json& a) { a["args"]["url"] = "http://127.0.0.1/firmware/body.bin"; },
       "error INSECURE_URL", false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh, valid record, so an edit made for one row cannot carry over
    // to the next.
    Json args = release("body.bin", image, c.build, c.query);
    if (c.change) c.change(args);
    EXPECT_EQ(program->call("firmware_download", args), c.answer) << c.name;
    EXPECT_FALSE(fs::exists(image_file(c.build))) << c.name;
    EXPECT_TRUE(no_partial_files()) << c.name;
    // Taking the events also empties the list, so the next case sees none of this one's.
    auto events = program->take_events();
    // Comparing the two truth values checks both directions: the verifying event must come last
    // where it is expected and must not be last elsewhere. The empty test guards `back()`.
    EXPECT_EQ(!events.empty() && events.back() == "firmware://verifying null to all", c.verifying) << c.name;
    if (std::string(c.name) == "one byte too short") {
      ASSERT_GE(events.size(), 2u);
      EXPECT_EQ(events[events.size() - 2], progress(49999, 50000));
    }
  }
}

// What a program killed during a download left behind goes at the next start.
TEST_F(DownloadDispatchTest, AStartRemovesWhatAKilledDownloadLeftBehind) {
  const std::string image = testing::image_bytes(1000, 3);
  // A finished download comes first for two reasons: it creates the folders the planted files go
  // into, and it leaves a stored image that the cleanup has to spare.
  ASSERT_EQ(program->call("firmware_download", release("kept.bin", image, 57)).rfind("ok ", 0), 0u);
  const fs::path stored = image_file(57);
  const fs::path partial = program->local_data() / "FirmwareDownloads" / "5f0c8a1e-2b7d-4c3a-9e61-0d4b8f2a7c15.part";
  // The name of the temporary file carries the id of a process that has ended, so its writer
  // cannot still be at work on it.
  const fs::path temporary = stored.string() + "." + std::to_string(testing::ended_process_id()) + ".0.tmp";
  // The program has to be down before the files are planted. They then look like the remains of an
  // earlier run, and the cleanup at the next start is what meets them.
  program.reset();
  std::ofstream(partial, std::ios::binary) << std::string(4096, 'p');
  std::ofstream(temporary, std::ios::binary) << std::string(4096, 'i');
  // Without this check the test could pass for the wrong reason, since a file that was never
  // written is also absent later.
  ASSERT_TRUE(fs::exists(partial) && fs::exists(temporary));

  SetUp();
  // An answer shows that the start is over, so the checks below do not race with the cleanup. The
  // command itself does not matter here.
  EXPECT_EQ(program->call("sha256_hex", Json{{"text", ""}}).rfind("ok ", 0), 0u);
  EXPECT_FALSE(fs::exists(partial));
  EXPECT_FALSE(fs::exists(temporary));
  EXPECT_EQ(read_file(stored), image);
}

// The file is served as "moved.bin" and through a redirect, yet it is stored under the name built
// from version and build. Neither URL has a say in the path.
TEST_F(DownloadDispatchTest, RedirectIsFollowed) {
  const std::string image = testing::image_bytes(4096, 3);
  EXPECT_EQ(program->call("firmware_download", release("moved.bin", image, 57, "?redirect=1")),
            "ok " + Json({{"path", image_file(57).string()}, {"size", 4096}}).dump());
  EXPECT_EQ(read_file(image_file(57)), image);
}

// All three downloads use build 57 and so share one path. The second image is shorter than the
// first (2000 bytes after 3000), so a tail left over from the old file would show in the
// comparison.
TEST_F(DownloadDispatchTest, NewImageReplacesTheOldAndAFailedOneKeepsIt) {
  const std::string first = testing::image_bytes(3000, 4);
  const std::string second = testing::image_bytes(2000, 5);
  ASSERT_TRUE(program->call("firmware_download", release("first.bin", first, 57)).starts_with("ok "));
  ASSERT_TRUE(program->call("firmware_download", release("second.bin", second, 57)).starts_with("ok "));
  EXPECT_EQ(read_file(image_file(57)), second);

  // Size and digest of the third image are right and only its signature comes from another key.
  // The refusal therefore happens late, after the body has arrived, and the stored image must
  // still be the second one.
  Json forged = release("third.bin", testing::image_bytes(2500, 6), 57);
  forged["args"]["signature"] = testing::TestSigningKey().sign_base64(testing::image_bytes(2500, 6));
  EXPECT_EQ(program->call("firmware_download", forged),
            "error MANIFEST_INVALID: Cloud firmware signature is invalid.");
  EXPECT_EQ(read_file(image_file(57)), second);
  EXPECT_EQ(std::distance(fs::directory_iterator(image_file(57).parent_path()), fs::directory_iterator()), 2)
      << "the image and its record";
}

// This program starts without `--firmware-key`, so the signature of `signer`, good enough for the
// fixture's program, is refused. It has a home of its own to keep the two programs' data apart.
TEST_F(DownloadDispatchTest, BuildsKeyDoesNotTrustTheTestSigner) {
  DispatchProcess plain(scratch / "plain-home", {{"QORVEX_CA_FILE", cloud_->ca_file()}});
  const std::string answer = plain.call("firmware_download", release("plain.bin", testing::image_bytes(100), 57));
  EXPECT_TRUE(answer.starts_with("error MANIFEST_INVALID: ")) << answer;
}

// The device session's first steps: an emulated device connected and prepared for `image`.
class DownloadThenTransferTest : public DownloadDispatchTest {
 protected:
  // The emulator is given the same public key as the program, so one signature satisfies both. The
  // order is fixed: the port is connected, then the session opened, then the update begun, and
  // `transfer` relies on all three.
  void prepare_device(const std::string& image) {
    device.emplace(scratch / "device", std::vector<std::string>{"--signing-key", signer.public_key_base64(),
                                                                "--prepare-ms", "50"});
    ASSERT_TRUE(device->ready());
    ASSERT_TRUE(program->call("serial_connect", Json{{"path", device->link()}}).starts_with("ok "));
    ASSERT_EQ(program->call("serial_ota_begin_session"), "ok null");
    Json begin = {{"args",
                   {{"beginCommand", testing::begin_line(image, "rel-57", "1.4.0", signer.sign_base64(image),
                                                         testing::sha256_bytes(image))},
                    {"targetSlot", "ota_1"},
                    {"imageSize", image.size()},
                    {"releaseId", "rel-57"}}}};
    ASSERT_EQ(program->call("serial_ota_begin", begin), "ok null");
  }
  std::string transfer(const fs::path& path, uint64_t size) {
    return program->call("serial_ota_transfer",
                         Json{{"args", {{"binaryPath", path.string()}, {"imageSize", size}, {"windowSize", 1024}}}});
  }
  // Returns the stored path, cut from the answer after the three characters "ok ". A refused
  // download records a failure and gives an empty path, so no error text is parsed as JSON.
  std::string download(const std::string& image, uint64_t build) {
    const std::string stored = program->call("firmware_download", release("update.bin", image, build));
    EXPECT_TRUE(stored.starts_with("ok ")) << stored;
    return stored.starts_with("ok ") ? Json::parse(stored.substr(3))["path"].get<std::string>() : "";
  }

  std::optional<EmulatorProcess> device;
};

// The transfer answers with the number of bytes sent, here the full 20000. The version in the
// device's last line is the one named in the begin command.
TEST_F(DownloadThenTransferTest, DownloadedImageReachesTheDevice) {
  const std::string image = testing::image_bytes(20000, 8);
  const std::string path = download(image, 57);
  prepare_device(image);
  EXPECT_EQ(transfer(path, image.size()), "ok 20000");
  EXPECT_EQ(program->call("serial_ota_end"), R"(ok "QORVEX:OTA_REBOOTING:1.4.0")");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
}

// Only what a download verified goes to the device: neither a file put in the firmware
// folder by something else nor a downloaded image changed since.
TEST_F(DownloadThenTransferTest, UnverifiedImageNeverReachesTheDevice) {
  const std::string image = testing::image_bytes(20000, 9);
  const fs::path downloaded = download(image, 57);
  std::string swapped = image;
  // One flipped bit leaves the length at 20000, so a size check would not notice the change and
  // the digest has to.
  swapped[10000] = static_cast<char>(swapped[10000] ^ 1);
  std::ofstream(downloaded, std::ios::binary | std::ios::trunc) << swapped;
  // Build 58 was never downloaded, so its folder has to be made by hand and holds no verification
  // record.
  fs::create_directories(image_file(58).parent_path());
  std::ofstream(image_file(58), std::ios::binary) << image;  // the right bytes, but no download put them there
  // The device is fully prepared for the genuine image, so the refusals below come from the
  // program's own check of the file and not from a device that is not ready.
  prepare_device(image);

  EXPECT_EQ(transfer(downloaded, image.size()), "error CHECKSUM_FAILED: Expected " + sha256_hex(image) +
                                                    ", received " + sha256_hex(swapped) + ".");
  EXPECT_EQ(transfer(image_file(58), image.size()), "error CHECKSUM_FAILED: The image has no verification record.");
  // Both refusals come before the first chunk is written. The device is still waiting inside the
  // begun update, which is why it is aborted before the session ends.
  EXPECT_EQ(testing::chunk_lines(device->received()).size(), 0u);
  EXPECT_EQ(program->call("serial_ota_abort"), R"(ok "QORVEX:OTA_ABORTED")");
  EXPECT_EQ(program->call("serial_ota_end_session"), "ok null");
}

}  // namespace
}  // namespace qorvex
