// The fake firmware server (tests/tools/fake-cloud) started for one test program: node
// serves HTTPS on 127.0.0.1 with a certificate authority of its own.
#pragma once

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace qorvex::testing {

class FakeCloud {
 public:
  // Starts the server with its state in `state_dir`; `ready()` is false when node is
  // missing or the server did not come up.
  explicit FakeCloud(const std::filesystem::path& state_dir) : images_(state_dir / "images") {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {"node", QORVEX_SOURCE_DIR "/tests/tools/fake-cloud/server.mjs", "--state-dir",
                                     state_dir.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool spawned = posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (!spawned) {
      pid_ = 0;
      ::close(out[0]);
      return;
    }
    std::string banner;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') banner += c;
    ::close(out[0]);
    // "READY <url> <ca file>"
    if (!banner.starts_with("READY ")) return;
    auto space = banner.find(' ', 6);
    url_ = banner.substr(6, space - 6);
    ca_file_ = banner.substr(space + 1);
  }

  ~FakeCloud() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  FakeCloud(const FakeCloud&) = delete;
  FakeCloud& operator=(const FakeCloud&) = delete;

  bool ready() const { return !url_.empty(); }
  std::string url(const std::string& path) const { return url_ + path; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  const std::filesystem::path& images() const { return images_; }

 private:
  pid_t pid_ = 0;
  std::string url_;
  std::filesystem::path ca_file_;
  std::filesystem::path images_;
};

// A test suite whose tests share one fake cloud, started before the suite's first test and
// stopped after its last. A test that needs the cloud skips when it is not ready().
class FakeCloudSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    state_ = new ScratchDir;
    cloud_ = new FakeCloud(state_->path());
  }
  static void TearDownTestSuite() {
    delete cloud_;
    delete state_;
    cloud_ = nullptr;
    state_ = nullptr;
  }

  inline static ScratchDir* state_ = nullptr;
  inline static FakeCloud* cloud_ = nullptr;
};

}  // namespace qorvex::testing
