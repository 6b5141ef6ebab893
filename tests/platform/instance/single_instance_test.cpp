#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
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

  fs::path dir_;
  InstancePaths paths_;
};

TEST_F(SingleInstanceTest, FirstStartIsPrimaryAndSecondIsSecondary) {
  SingleInstance first(paths_);
  ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
  SingleInstance second(paths_);
  EXPECT_EQ(*second.acquire(), SingleInstance::Role::Secondary);
}

TEST_F(SingleInstanceTest, SecondStartHandsItsArgumentsOver) {
  SingleInstance first(paths_);
  ASSERT_EQ(*first.acquire(), SingleInstance::Role::Primary);
  std::mutex m;
  std::condition_variable cv;
  std::optional<SecondStart> got;
  ASSERT_TRUE(first.listen([&](SecondStart s) {
    std::lock_guard lock(m);
    got = std::move(s);
    cv.notify_all();
  }).ok());

  ASSERT_TRUE(send_to_running_instance(paths_, {{"/usr/bin/qorvex", "--quick-note"}, "/home/x"}).ok());
  std::unique_lock lock(m);
  ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return got.has_value(); }));
  EXPECT_EQ(got->args, (std::vector<std::string>{"/usr/bin/qorvex", "--quick-note"}));
  EXPECT_EQ(got->cwd, "/home/x");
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
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 5s);
  SingleInstance next(paths_);
  EXPECT_EQ(*next.acquire(), SingleInstance::Role::Primary);
}

TEST_F(SingleInstanceTest, WaitGivesUpAfterTheLimit) {
  SingleInstance stuck(paths_);
  ASSERT_EQ(*stuck.acquire(), SingleInstance::Role::Primary);
  auto waited = time_of([&] { await_previous_instance(paths_, 500ms, 100ms); });
  EXPECT_GE(waited, 500ms);
  EXPECT_LT(waited, 5s);
}

}  // namespace
}  // namespace qorvex
