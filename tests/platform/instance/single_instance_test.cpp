/*
 * Tests how one start becomes the first instance and how later starts reach it. The lock file
 * settles the role in acquire, and the socket carries a second start's arguments and working
 * folder from send_to_running_instance to the handler given to listen. Tests that listen acquire
 * the lock first, and the fixture's handler stores what arrives under a mutex, so a test waits
 * with await_received before it looks. The waiting tests combine the two: a held lock with no
 * answering socket is what keeps await_previous_instance waiting.
 */
#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A plain client of the socket at `path`, for playing a misbehaving second start.
int connect_to(const fs::path& path, int flags = 0) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure starts zeroed and the last byte is never written, so the path stays terminated;
  // one too long for sun_path would be cut short.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // Failure to create the socket and failure to connect both come back as a negative number,
    // which callers test for.
    return -1;
  }
  return fd;
}

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run side by side apart. An id can be used
    // again, so leftovers under the same name are removed first.
    dir_ = fs::temp_directory_path() / ("qorvex-instance-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    paths_ = {dir_ / "id-sim", dir_ / "id-siw"};
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::chrono::milliseconds time_of(const std::function<void()>& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }

  // Listens as the first instance and records the second starts it receives.
  void listen_as_first(SingleInstance& first) {
    // The assertions need a function that returns void, and a failure here leaves only this
    // helper, not the test that called it.
    ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
    ASSERT_TRUE(first.listen([this](SecondStart s) {
      std::lock_guard lock(mutex_);
      received_.push_back(std::move(s));
      arrived_.notify_all();
    }).ok());
  }
  bool await_received(size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is checked before sleeping, so a start that arrived earlier is not missed.
    // False means the limit passed first.
    return arrived_.wait_for(lock, limit, [&] { return received_.size() >= count; });
  }

  fs::path dir_;
  InstancePaths paths_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<SecondStart> received_;
};

TEST_F(SingleInstanceTest, FirstStartIsPrimaryAndSecondIsSecondary) {
  SingleInstance first(paths_);
  ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
  // Both objects live in one process, so the lock has to conflict within it too; a classic fcntl
  // record lock, held per process, would let the second one through.
  SingleInstance second(paths_);
  EXPECT_EQ(*second.acquire(), SingleInstance::Role::Secondary);
}

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsOver) {
  SingleInstance first(paths_);
  listen_as_first(first);
  ASSERT_TRUE(send_to_running_instance(paths_, {{"/usr/bin/qorvex", "--quick-note"}, "/home/x"}).ok());
  ASSERT_TRUE(await_received(1, 5s));
  EXPECT_EQ(received_.front().args, (std::vector<std::string>{"/usr/bin/qorvex", "--quick-note"}));
  EXPECT_EQ(received_.front().cwd, "/home/x");
}

TEST_F(SingleInstanceTest, SlowOrSilentClientsDoNotHoldUpAHandOver) {
  SingleInstance first(paths_);
  listen_as_first(first);
  // Both clients are connected before the real second start, so an instance that waited for each
  // one to finish would reach the hand-over late.
  const int silent = connect_to(paths_.socket);
  const int slow = connect_to(paths_.socket);
  ASSERT_GE(silent, 0);
  ASSERT_GE(slow, 0);
  // The slow client sends a byte now and then, never a whole message.
  std::atomic<bool> stop{false};
  std::atomic<bool> cut_off{false};
  std::thread trickle([&] {
    while (!stop) {
      // MSG_NOSIGNAL turns a closed connection into a failed send, which is the sign being looked
      // for. Without it SIGPIPE would end the test program.
      if (::send(slow, " ", 1, MSG_NOSIGNAL) != 1) {
        cut_off = true;
        return;
      }
      std::this_thread::sleep_for(100ms);
    }
  });

  ASSERT_TRUE(send_to_running_instance(paths_, {{"/usr/bin/qorvex", "--quick-note"}, "/home/x"}).ok());
  const bool handed_over = await_received(1, 10s);
  const bool slow_client_dropped = [&] {
    // Waits at most 150 times 100 ms, about 15 seconds, and stops as soon as the cut-off is seen.
    for (int i = 0; i < 150 && !cut_off; ++i) std::this_thread::sleep_for(100ms);
    return cut_off.load();
  }();
  // The thread must have ended before the sockets are closed, or it could send on a descriptor
  // number that is no longer its own.
  stop = true;
  trickle.join();
  char byte;
  // It connected before the slow one, so the instance has hung up on it by now.
  const ssize_t silent_read = ::recv(silent, &byte, 1, MSG_DONTWAIT);
  ::close(silent);
  ::close(slow);

  ASSERT_TRUE(handed_over) << "the hand-over waited for the clients before it";
  EXPECT_EQ(received_.front().args, (std::vector<std::string>{"/usr/bin/qorvex", "--quick-note"}));
  EXPECT_TRUE(slow_client_dropped) << "a client gets a limited time in all, however it trickles";
  // Zero is end of file. Had the connection still been open and quiet, the non-blocking read would
  // have given -1.
  EXPECT_EQ(silent_read, 0) << "the silent client was closed";
  EXPECT_EQ(received_.size(), 1u) << "neither partial message was handed on";
}

TEST_F(SingleInstanceTest, SecondStartGivesUpOnAnInstanceThatNeverAccepts) {
  // A listener whose backlog is full: a blocking connection would wait for ever.
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, paths_.socket.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 0), 0);
  std::vector<int> queued;
  // Non-blocking clients fill the queue until one is refused, when connect_to returns -1 and the
  // loop ends. The limit of 64 keeps it finite if that never happens.
  for (int fd; queued.size() < 64 && (fd = connect_to(paths_.socket, SOCK_NONBLOCK)) >= 0;) queued.push_back(fd);
  ASSERT_LT(queued.size(), 64u) << "the backlog never filled";

  // Run on a thread of its own so that a send that hangs fails the test instead of
  // stopping it; such a thread is left behind.
  auto result = std::make_shared<std::promise<Status>>();
  auto answer = result->get_future();
  // The thread may outlive this test, so it owns a copy of the paths and a share of the promise
  // instead of referring to locals.
  std::thread([paths = paths_, result] { result->set_value(send_to_running_instance(paths, {{"x"}, "/"})); }).detach();
  ASSERT_EQ(answer.wait_for(60s), std::future_status::ready) << "the second start hangs";
  Status sent = answer.get();
  // The first 20 characters are exactly the length of INSTANCE_UNREACHABLE, so the rest of the
  // message is left out of the comparison.
  EXPECT_EQ(sent.ok() ? std::string("ok") : sent.error().substr(0, 20), "INSTANCE_UNREACHABLE");
  for (int fd : queued) ::close(fd);
  ::close(listener);
}

TEST_F(SingleInstanceTest, NobodyListensAfterStopListening) {
  SingleInstance first(paths_);
  ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
  ASSERT_TRUE(first.listen([](SecondStart) {}).ok());
  first.stop_listening();
  EXPECT_FALSE(send_to_running_instance(paths_, {{"x"}, "/"}).ok());
  EXPECT_FALSE(fs::exists(paths_.socket));
}

TEST_F(SingleInstanceTest, WaitReturnsAtOnceWithoutAnEarlierInstance) {
  EXPECT_LT(time_of([&] { await_previous_instance(paths_, 10s, 200ms); }), 2s);
}

TEST_F(SingleInstanceTest, WaitReturnsAtOnceWhenTheRunningInstanceAnswers) {
  // The lock is held for the whole wait, so only the answering socket can explain an early return.
  SingleInstance first(paths_);
  ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
  ASSERT_TRUE(first.listen([](SecondStart) {}).ok());
  EXPECT_LT(time_of([&] { await_previous_instance(paths_, 10s, 200ms); }), 2s);
}

TEST_F(SingleInstanceTest, WaitEndsWhenAnExitingInstanceReleasesTheLock) {
  auto first = std::make_unique<SingleInstance>(paths_);
  ASSERT_EQ(*first->acquire(), SingleInstance::Role::Primary);  // holds the lock, no socket
  std::thread releaser([&] {
    std::this_thread::sleep_for(300ms);
    first.reset();
  });
  auto waited = time_of([&] { await_previous_instance(paths_, 10s, 200ms); });
  releaser.join();
  // The releaser's 300 ms may begin before the clock in time_of does, so the lower bound leaves 50
  // ms for that.
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 5s);
  SingleInstance next(paths_);
  EXPECT_EQ(*next.acquire(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WaitGivesUpAfterTheLimit) {
  // Holds the lock without listening until the test ends, so neither a release nor an answer can
  // end the wait.
  SingleInstance stuck(paths_);
  ASSERT_EQ(*stuck.acquire(), SingleInstance::Role::Primary);
  auto waited = time_of([&] { await_previous_instance(paths_, 500ms, 100ms); });
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 5s);
}

}  // namespace
}  // namespace qorvex
