// Requests that a server never finishes: they hold up no other request, and stop() ends
// them at once, after which nothing more reaches the server.
#include "http_client_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qorvex {
namespace {

using namespace std::chrono_literals;
using http_test::HttpClientTest;
using Clock = std::chrono::steady_clock;

// The answers of started requests, as they come.
class Answers {
 public:
  HttpClient::Completion collector() {
    return [this](Result<HttpResponse> result) {
      std::lock_guard lock(mutex_);
      texts_.push_back(result.ok() ? "status " + std::to_string(result->head.status) : result.error());
      changed_.notify_all();
    };
  }
  // Waits (up to `limit`) for `count` answers; all of them so far.
  std::vector<std::string> wait_for(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, limit, [&] { return texts_.size() >= count; });
    return texts_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> texts_;
};

class StalledRequestsTest : public HttpClientTest {
 protected:
  // The stalled requests are answered (stopped) before their collector goes.
  void TearDown() override { client_->stop(); }

  // Starts `count` requests that the server answers with 10 bytes of a 100-byte body and
  // then nothing, and waits until they are all at the server.
  void stall(int count) {
    for (int i = 0; i < count; ++i) client_->start(get(server_.url("/stall")), stalled_.collector());
    for (int i = 0; i < 1000 && server_.requests().size() < static_cast<std::size_t>(count); ++i)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server_.requests().size(), static_cast<std::size_t>(count)) << "every request is sent at once";
  }

  Answers stalled_;
};

TEST_F(StalledRequestsTest, ManyStalledRequestsHoldUpNoOther) {
  stall(20);
  // Bounds for a busy machine: each of these takes milliseconds when nothing holds it up.
  auto started = Clock::now();
  auto answer = client_->perform(get(server_.url("/hop/2")));
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->body, "arrived");
  EXPECT_LT(Clock::now() - started, 10s);

  auto late = get(server_.url("/stall"));
  late.total_timeout = 1500ms;
  started = Clock::now();
  auto timed_out = client_->perform(late);
  const auto waited = Clock::now() - started;
  ASSERT_FALSE(timed_out.ok());
  EXPECT_EQ(timed_out.error(), "NETWORK: timeout");
  EXPECT_GE(waited, 1400ms);
  EXPECT_LT(waited, 10s) << "its own time-out bounds the wait";
  EXPECT_TRUE(stalled_.wait_for(1, 0ms).empty()) << "the stalled ones are still waiting";
}

TEST_F(StalledRequestsTest, StopEndsTheRunningRequestsAndRefusesLaterOnes) {
  stall(20);
  const int connections = server_.connections_accepted();

  const auto started = Clock::now();
  client_->stop();
  // stop() returns once every stopped request has its answer.
  const auto answers = stalled_.wait_for(20, 0ms);
  EXPECT_LT(Clock::now() - started, 5s);
  ASSERT_EQ(answers.size(), 20u);
  for (const auto& text : answers) EXPECT_EQ(text, HttpClient::kStoppedText);

  // A later request is answered at once, on the calling thread, and never sent.
  std::optional<std::string> refused;
  client_->start(get(server_.url("/hop/0")), [&](Result<HttpResponse> result) {
    refused = result.ok() ? "answered" : result.error();
  });
  EXPECT_EQ(refused, std::string(HttpClient::kStoppedText));
  auto waited = client_->perform(get(server_.url("/hop/0")));
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error(), HttpClient::kStoppedText);
  client_->stop();  // a second stop does nothing

  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server_.requests().size(), 20u);
  EXPECT_EQ(server_.connections_accepted(), connections);
}

// A client sets its transport up only for its first request: one that never sent anything
// still stops, refuses later requests, and ends, whether stopped first or not.
TEST_F(HttpClientTest, AClientThatNeverSentAnythingStopsAndEnds) {
  for (const bool stop_first : {true, false}) {
    SCOPED_TRACE(stop_first ? "stopped, then destroyed" : "destroyed");
    auto client = make_client();
    if (stop_first) {
      client->stop();
      auto refused = client->perform(get(server_.url("/hop/0")));
      ASSERT_FALSE(refused.ok());
      EXPECT_EQ(refused.error(), HttpClient::kStoppedText);
    }
    client.reset();
  }
  EXPECT_TRUE(server_.requests().empty());
}

// The answer of a request may start the next one; its callbacks run on the transfer
// thread, one request after another.
TEST_F(HttpClientTest, AnAnswerCanStartTheNextRequest) {
  std::promise<std::string> last;
  int left = 3;
  std::function<void(Result<HttpResponse>)> next = [&](Result<HttpResponse> result) {
    if (!result.ok() || --left == 0) {
      last.set_value(result.ok() ? result->body : result.error());
      return;
    }
    client_->start(get(server_.url("/hop/1")), next);
  };
  client_->start(get(server_.url("/hop/1")), next);
  auto answer = last.get_future();
  ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(answer.get(), "arrived");
  EXPECT_EQ(server_.requests().size(), 6u);
}

}  // namespace
}  // namespace qorvex
