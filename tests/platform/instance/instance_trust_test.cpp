// A second start hands its arguments and working folder over only where no other user can
// read or redirect them: the runtime folder, the lock file and the listening process must
// all be this user's. The tests run as root and play the other user with uid 65534.
#include "platform/single_instance.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace qorvex {
namespace {

namespace fs = std::filesystem;
constexpr uid_t kOtherUser = 65534;

// Sets $XDG_RUNTIME_DIR for one test and puts the old value back.
class RuntimeDirVariable {
 public:
  explicit RuntimeDirVariable(const fs::path& dir) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) old_ = old;
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  }
  ~RuntimeDirVariable() {
    if (old_) ::setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
  }

 private:
  std::optional<std::string> old_;
};

TEST(InstanceTrustTest, RuntimeFolderMustBeThisUsersAndClosedToOthers) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  struct Case {
    const char* name;
    mode_t mode;
    uid_t owner;
    bool link;
    bool accepted;
  };
  const Case cases[] = {
      {"private folder of this user", 0700, 0, false, true},
      {"writable by everyone", 0777, 0, false, false},
      {"readable by the group and others", 0755, 0, false, false},
      {"another user's private folder", 0700, kOtherUser, false, false},
      {"a link to a private folder", 0700, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::ScratchDir scratch;
    const fs::path folder = scratch / "runtime";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, c.owner), 0);
    fs::path named = folder;
    if (c.link) {
      named = scratch / "runtime-link";
      fs::create_directory_symlink(folder, named);
    }
    RuntimeDirVariable variable(named);
    auto paths = instance_paths("org.example.app");
    ASSERT_EQ(paths.ok(), c.accepted) << (paths ? paths->lock.string() : paths.error());
    if (paths) {
      EXPECT_EQ(paths->lock, named / "org.example.app-sim");
      EXPECT_EQ(paths->socket, named / "org.example.app-siw");
    } else {
      EXPECT_EQ(paths.error().rfind("PATH_UNAVAILABLE: unsafe runtime folder", 0), 0u) << paths.error();
    }
  }
}

class InstanceLockTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
  InstancePaths paths_{dir_ / "id-sim", dir_ / "id-siw"};
};

TEST_F(InstanceLockTest, LinkedLockFileIsRefusedAndItsTargetLeftAlone) {
  const fs::path target = dir_ / "elsewhere";
  fs::create_symlink(target, paths_.lock);
  SingleInstance instance(paths_);
  auto role = instance.acquire();
  ASSERT_FALSE(role.ok());
  EXPECT_NE(role.error().find("is a link"), std::string::npos) << role.error();
  EXPECT_FALSE(fs::exists(target)) << "the link's target was not created";
}

TEST_F(InstanceLockTest, LockFileOfAnotherUserIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to hand a file to another user";
  {
    SingleInstance earlier(paths_);
    ASSERT_EQ(*earlier.acquire(), SingleInstance::Role::Primary);
  }
  ASSERT_EQ(::chown(paths_.lock.c_str(), kOtherUser, kOtherUser), 0);
  SingleInstance instance(paths_);
  auto role = instance.acquire();
  ASSERT_FALSE(role.ok());
  EXPECT_NE(role.error().find("not this user's own file"), std::string::npos) << role.error();
}

// A process that binds `socket` and then listens on it as user `uid`, and reports how many
// bytes its first client sent before hanging up.
class ListenerOfAnotherUser {
 public:
  ListenerOfAnotherUser(const fs::path& socket, uid_t uid) {
    int ready[2];
    int report[2];
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(report, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::alarm(30);  // never outlives a stuck test for long
      sockaddr_un addr{};
      addr.sun_family = AF_UNIX;
      std::strncpy(addr.sun_path, socket.c_str(), sizeof(addr.sun_path) - 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      // The listener's credentials are those it has when it starts listening.
      if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::setuid(uid) != 0 ||
          ::listen(fd, 4) != 0)
        ::_exit(1);
      const char started = 1;
      (void)!::write(ready[1], &started, 1);
      const int client = ::accept(fd, nullptr, nullptr);
      long received = 0;
      char buf[512];
      for (ssize_t n; client >= 0 && (n = ::read(client, buf, sizeof buf)) > 0;) received += n;
      (void)!::write(report[1], &received, sizeof received);
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(report[1]);
    char started = 0;
    started_ = pid_ > 0 && ::read(ready[0], &started, 1) == 1;
    ::close(ready[0]);
    report_ = report[0];
  }
  ~ListenerOfAnotherUser() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (report_ >= 0) ::close(report_);
  }

  bool started() const { return started_; }
  // Nothing when the listener did not report within a few seconds.
  std::optional<long> bytes_received() {
    pollfd p{report_, POLLIN, 0};
    long received = 0;
    if (::poll(&p, 1, 10'000) != 1 || ::read(report_, &received, sizeof received) != sizeof received)
      return std::nullopt;
    return received;
  }

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  bool started_ = false;
};

TEST_F(InstanceLockTest, ArgumentsGoOnlyToAListenerOfThisUser) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
  ListenerOfAnotherUser listener(paths_.socket, kOtherUser);
  ASSERT_TRUE(listener.started());
  auto sent = send_to_running_instance(paths_, {{"/usr/bin/qorvex", "--quick-note"}, "/home/secret"});
  ASSERT_FALSE(sent.ok());
  EXPECT_EQ(sent.error().rfind("INSTANCE_UNTRUSTED", 0), 0u) << sent.error();
  EXPECT_EQ(listener.bytes_received(), 0L) << "nothing was written to the other user's socket";
}

}  // namespace
}  // namespace qorvex
