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
#include "quiet_server.h"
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

// The lists compared with names_in below have to be in sorted order. The copy is sorted, so the
// caller's own list keeps its order.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FirmwareLeftovers, FilesOfEndedWritersGoAndThoseOfRunningOnesStay) {
  testing::ScratchDir scratch;
  testing::ScratchAppFolders app(scratch.path());
  DataFolders folders{app, system_file_system()};
  const fs::path local = *app.local_data_dir();
  const fs::path downloads = firmware_partial_dir(local);
  const fs::path build = firmware_image_dir(local, "1.4.0", 57);
  const fs::path older_build = firmware_image_dir(local, "1.3.9", 12);
  const std::string image = firmware_image_name("1.4.0", 57);
  const std::string ended = std::to_string(testing::ended_process_id());
  // The parent process outlives this check and is not the test itself, so its id stands for
  // another writer that is still running.
  const std::string running = std::to_string(::getppid());

  for (const fs::path& folder : {downloads, build, older_build}) fs::create_directories(folder);
  // The name "part" has no dot, so it lacks the ".part" ending and must stay.
  const std::vector<std::string> kept_downloads = {"notes.txt", "part"};
  // Temporary names are the target name, the writer's process id, a number and "tmp". The third
  // one differs from the removed ones in its process id, which here belongs to a live process.
  const std::vector<std::string> kept_build = {image, image + ".record", image + "." + running + ".1.tmp"};
  for (const auto& name : kept_downloads) testing::write_file(downloads / name, "keep");
  for (const auto& name : kept_build) testing::write_file(build / name, "keep");
  testing::write_file(downloads / "5f0c8a1e-2b7d-4c3a-9e61-0d4b8f2a7c15.part", std::string(4096, 'p'));
  // An empty partial file has to go just like the 4096-byte one.
  testing::write_file(downloads / "a3c1e9f0-6d2b-4f87-b1a4-93e0c7d5f268.part", "");
  testing::write_file(build / (image + "." + ended + ".0.tmp"), std::string(4096, 'i'));
  testing::write_file(older_build / ("qorvex-1.3.9-12.bin.record." + ended + ".3.tmp"), "half");

  const auto listed = testing::names_in(downloads);
  // Taken before the download starts, so that its new partial file can be told from the two
  // planted ones.
  const std::set<std::string> before(listed.begin(), listed.end());

  // A download of this process that is still running: its server sent the head and part
  // of the body and went quiet.
  testing::QuietServer quiet(scratch.path());
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  FirmwareDownloader downloader{quiet.client(), folders, events, signer.public_key_base64()};
  const DownloadArgs args{quiet.url("/image"), 100, std::string(64, '0'), std::string(86, 'A') + "==", "1.4.0", 57};
  std::optional<Result<DownloadResult>> outcome;
  std::thread download([&] { outcome = download_firmware(downloader, args); });
  // Kept in a variable rather than asserted here: an early return would destroy a joinable
  // std::thread, which terminates the whole program.
  const bool started = quiet.wait_for_requests(1);
  std::vector<std::string> expected_downloads = kept_downloads;
  for (const auto& name : testing::names_in(downloads)) {
    if (name.ends_with(".part") && !before.contains(name)) expected_downloads.push_back(name);
  }

  remove_abandoned_firmware_files(system_file_system(), local);
  // The folder is listed while the download still runs, because its partial file is gone once it
  // has failed.
  const auto downloads_after = testing::names_in(downloads);
  // Has to come before the join, which would otherwise wait on the stalled body.
  quiet.stop();  // the download fails
  download.join();

  ASSERT_TRUE(started);
  // Two kept names plus one make three. Without this check, a download that never made its file
  // would let the next comparison pass unnoticed.
  ASSERT_EQ(expected_downloads.size(), kept_downloads.size() + 1) << "the running download's partial file";
  EXPECT_EQ(downloads_after, sorted(expected_downloads));
  EXPECT_EQ(testing::names_in(build), sorted(kept_build));
  EXPECT_TRUE(testing::names_in(older_build).empty());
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
