/*
 * Checks the process table against a made-up tree in a scratch folder, where a process is a
 * numbered folder with an `exe` symlink, and once against the machine's own /proc. The table looks
 * for `proc` below the root it is given, so each scratch test fills that folder before it asks for
 * the list or one path. The same table also feeds list_running_browsers, which turns program names
 * into browser names.
 */
#include "platform/linux/procfs_process_table.h"

#include "core/guard/running_browsers.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace qorvex {
namespace {

namespace fs = std::filesystem;

class ProcfsProcessTableTest : public ::testing::Test {
 protected:
  // A process folder whose `exe` link points at `target` (which need not exist).
  void add_process(const std::string& name, const std::string& target) {
    const fs::path folder = root_.path() / "proc" / name;
    fs::create_directories(folder);
    fs::create_symlink(target, folder / "exe");
  }

  testing::ScratchDir root_;
  // Must stay below root_: members are built in declaration order, and this one takes its path
  // from root_.
  ProcfsProcessTable table_{root_.path()};
};

TEST_F(ProcfsProcessTableTest, ListsProcessesInIdOrderWithTheirProgramNames) {
  // Ids are created out of order, and sorting them as text would give 10, 100, 1000, 2 instead of
  // the numeric order expected below.
  add_process("100", "/usr/lib/chromium/chromium");
  add_process("10", "/usr/lib/firefox-esr/firefox-esr (deleted)");
  add_process("2", "/usr/lib/systemd/systemd");
  add_process("1000", "/opt/vivaldi/vivaldi-bin");
  // These three have valid links, so only the folder name can keep them out.
  add_process("self", "/usr/bin/should-not-appear");
  add_process("12abc", "/usr/bin/should-not-appear");
  add_process("0", "/usr/bin/should-not-appear");
  fs::create_directories(root_.path() / "proc" / "77");  // a kernel thread: no exe link
  fs::create_directories(root_.path() / "proc" / "sys");

  auto listed = table_.list();
  ASSERT_TRUE(listed.ok()) << listed.error();
  std::vector<std::pair<uint32_t, std::string>> got;
  for (const auto& p : *listed) got.emplace_back(p.pid, p.image_name);
  EXPECT_EQ(got, (std::vector<std::pair<uint32_t, std::string>>{
                     {2, "systemd"}, {10, "firefox-esr"}, {100, "chromium"}, {1000, "vivaldi-bin"}}));
  // systemd is no browser and drops out; the rest keep the order of their ids.
  EXPECT_EQ(list_running_browsers(table_), (std::vector<std::string>{"firefox", "chrome", "vivaldi"}));
}

TEST_F(ProcfsProcessTableTest, ImagePathOfOneProcess) {
  add_process("4100", "/opt/google/chrome/chrome");
  add_process("4200", "/usr/lib/firefox-esr/firefox-esr (deleted)");
  fs::create_directories(root_.path() / "proc" / "4300");
  EXPECT_EQ(table_.image_path(4100).value(), "/opt/google/chrome/chrome");
  EXPECT_EQ(table_.image_path(4200).value(), "/usr/lib/firefox-esr/firefox-esr") << "a replaced program keeps its name";
  EXPECT_FALSE(table_.image_path(4300).ok());
  EXPECT_FALSE(table_.image_path(4400).ok());
  EXPECT_FALSE(table_.image_path(0).ok());
}

TEST_F(ProcfsProcessTableTest, MissingProcessFolderIsAnError) {
  EXPECT_FALSE(table_.list().ok());
  // The failed listing becomes an empty answer here, not an error.
  EXPECT_TRUE(list_running_browsers(table_).empty());
}

TEST(ProcfsProcessTableSystem, FindsThisProcess) {
  ProcfsProcessTable table;
  const auto self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(table.image_path(static_cast<uint32_t>(::getpid())).value(), self.string());
  auto listed = table.list();
  ASSERT_TRUE(listed.ok()) << listed.error();
  bool found = false;
  for (std::size_t i = 0; i < listed->size(); ++i) {
    if (i > 0) {
      // Strictly less, so a process listed twice fails as well.
      EXPECT_LT((*listed)[i - 1].pid, (*listed)[i].pid);
    }
    if ((*listed)[i].pid == static_cast<uint32_t>(::getpid())) {
      found = true;
      EXPECT_EQ((*listed)[i].image_name, self.filename().string());
    }
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace qorvex
