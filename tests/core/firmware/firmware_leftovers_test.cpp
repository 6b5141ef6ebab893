// What downloads and image writes killed half-way leave below the local data folder, and
// the clean-up at start that removes it.
#include "core/firmware/firmware_download.h"
#include "core/firmware/firmware_folders.h"
#include "core/folders/data_folders.h"
#include "support/ended_process.h"
#include "support/file_text.h"
#include "support/recording_events.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"
#include "support/tls_test_server.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FirmwareLeftovers, FilesOfEndedWritersGoAndThoseOfRunningOnesStay) {
  using namespace std::chrono_literals;
  testing::ScratchDir scratch;
  testing::ScratchAppFolders app(scratch.path());
  DataFolders folders{app, system_file_system()};
  const fs::path local = *app.local_data_dir();
  const fs::path downloads = firmware_partial_dir(local);
  const fs::path build = firmware_image_dir(local, "1.4.0", 57);
  const fs::path older_build = firmware_image_dir(local, "1.3.9", 12);
  const std::string image = firmware_image_name("1.4.0", 57);
  const std::string ended = std::to_string(testing::ended_process_id());
  const std::string running = std::to_string(::getppid());

  for (const fs::path& folder : {downloads, build, older_build}) fs::create_directories(folder);
  const std::vector<std::string> kept_downloads = {"notes.txt", "part"};
  const std::vector<std::string> kept_build = {image, image + ".record", image + "." + running + ".1.tmp"};
  for (const auto& name : kept_downloads) testing::write_file(downloads / name, "keep");
  for (const auto& name : kept_build) testing::write_file(build / name, "keep");
  testing::write_file(downloads / "5f0c8a1e-2b7d-4c3a-9e61-0d4b8f2a7c15.part", std::string(4096, 'p'));
  testing::write_file(downloads / "a3c1e9f0-6d2b-4f87-b1a4-93e0c7d5f268.part", "");
  testing::write_file(build / (image + "." + ended + ".0.tmp"), std::string(4096, 'i'));
  testing::write_file(older_build / ("qorvex-1.3.9-12.bin.record." + ended + ".3.tmp"), "half");

  const auto listed = testing::names_in(downloads);
  const std::set<std::string> before(listed.begin(), listed.end());

  // A download of this process that is still running: its server sent the head and part
  // of the body and went quiet.
  const testing::TestCertificates certificates = testing::TestCertificates::generate();
  certificates.write_ca_file(scratch / "ca.pem");
  HttpClientSettings settings;
  settings.ca_file = scratch / "ca.pem";
  auto client = HttpClient::create(settings);
  ASSERT_TRUE(client.ok());
  auto server = std::make_unique<testing::TlsTestServer>(certificates, [](const testing::TestRequest&) {
    testing::TestResponse stalled;
    stalled.body = std::string(100, 's');
    stalled.stall_after = 10;
    return stalled;
  });
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  FirmwareDownloader downloader{**client, folders, events, signer.public_key_base64()};
  const DownloadArgs args{server->url("/image"), 100, std::string(64, '0'), std::string(86, 'A') + "==", "1.4.0", 57};
  std::optional<Result<DownloadResult>> outcome;
  std::thread download([&] { outcome = download_firmware(downloader, args); });
  for (int i = 0; i < 1000 && server->requests().empty(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server->requests().size(), 1u);
  std::vector<std::string> running_part;
  for (const auto& name : testing::names_in(downloads)) {
    if (name.ends_with(".part") && !before.contains(name)) running_part.push_back(name);
  }
  ASSERT_EQ(running_part.size(), 1u);

  remove_abandoned_firmware_files(system_file_system(), local);

  std::vector<std::string> expected_downloads = kept_downloads;
  expected_downloads.push_back(running_part[0]);
  EXPECT_EQ(testing::names_in(downloads), sorted(expected_downloads));
  EXPECT_EQ(testing::names_in(build), sorted(kept_build));
  EXPECT_TRUE(testing::names_in(older_build).empty());

  server.reset();  // the quiet server goes away, and the download fails
  download.join();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_FALSE(outcome->ok());
  EXPECT_EQ(testing::names_in(downloads), sorted(kept_downloads));
}

TEST(FirmwareLeftovers, MissingFoldersAreLeftMissing) {
  testing::ScratchDir scratch;
  remove_abandoned_firmware_files(system_file_system(), scratch / "local");
  EXPECT_FALSE(fs::exists(scratch / "local"));
}

}  // namespace
}  // namespace qorvex
