// firmware_download through the dispatcher: what it answers before any download starts.
#include "core/firmware/firmware_commands.h"

#include "core/folders/data_folders.h"
#include "core/http/http_commands.h"
#include "support/recording_events.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"
#include "quiet_server.h"
#include "test_signing_key.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

namespace qorvex {
namespace {

TEST(FirmwareCommands, AnswersBeforeDownloading) {
  testing::ScratchDir scratch;
  testing::ScratchAppFolders app_folders(scratch.path());
  DataFolders folders{app_folders, system_file_system()};
  testing::RecordingEvents events;
  FirmwareCommandState state{events, folders, nullptr, "key"};
  TaskPool pool{1};
  Dispatcher dispatcher{pool};
  register_firmware_commands(dispatcher, state);

  const struct {
    const char* args;
    const char* error;
  } cases[] = {
      {R"({"args":{"url":"https://x/y","expectedSize":1,"sha256":"00","signature":"","version":"1"}})",
       "invalid args `args` for command `firmware_download`: missing field `build`"},
      {R"({"args":{"url":"https://x/y","expectedSize":1,"sha256":"00","signature":"","version":"1","build":1}})",
       "NETWORK: the HTTPS client could not be set up"},
  };
  for (const auto& c : cases) {
    std::promise<CommandResult> answer;
    ASSERT_TRUE(dispatcher.dispatch("firmware_download", c.args, CallContext{"main"},
                                    [&answer](CommandResult r) { answer.set_value(std::move(r)); }));
    auto result = answer.get_future().get();
    ASSERT_FALSE(result.ok()) << c.args;
    EXPECT_EQ(result.error(), c.error) << c.args;
  }
  EXPECT_TRUE(events.take().empty());
}

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The HTTPS commands and a task command on a dispatcher with the program's pools, against a
// server that takes requests and never finishes them.
class StalledServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    register_http_commands(dispatcher_, quiet_.client());
    register_firmware_commands(dispatcher_, state_);
    dispatcher_.add({"kv_load_all", RunOn::Task,
                     [](const ArgReader&, const CallContext&) -> CommandResult { return Json("answered"); }});
  }

  std::string request(const std::string& url, int timeout_ms) const {
    return R"({"request":{"method":"GET","url":")" + url + R"(","timeoutMs":)" + std::to_string(timeout_ms) + "}}";
  }
  std::string download(const std::string& url, int size) const {
    return R"({"args":{"url":")" + url + R"(","expectedSize":)" + std::to_string(size) + R"(,"sha256":")" +
           std::string(64, '0') + R"(","signature":")" + std::string(86, 'A') + R"(==","version":"1.0.0","build":1}})";
  }
  void send_unanswered(const char* command, const std::string& args) {
    ASSERT_TRUE(dispatcher_.dispatch(command, args, CallContext{"main"}, [](CommandResult) {}));
  }
  // The answer as text, and how long it took; "no answer" after 15 s (a bound for a busy
  // machine: every answer here takes milliseconds or its own time-out).
  std::pair<std::string, Clock::duration> answer_of(const char* command, const std::string& args) {
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    const auto started = Clock::now();
    EXPECT_TRUE(dispatcher_.dispatch(command, args, CallContext{"main"},
                                     [answer](CommandResult r) { answer->set_value(std::move(r)); }));
    if (future.wait_for(15s) != std::future_status::ready) return {"no answer", Clock::now() - started};
    const auto waited = Clock::now() - started;
    auto result = future.get();
    return {result.ok() ? result->dump() : result.error(), waited};
  }

  testing::ScratchDir scratch_;
  testing::QuietServer quiet_{scratch_.path()};
  testing::ScratchAppFolders app_folders_{scratch_.path()};
  DataFolders folders_{app_folders_, system_file_system()};
  testing::RecordingEvents events_;
  testing::TestSigningKey signer_;
  FirmwareCommandState state_{events_, folders_, &quiet_.client(), signer_.public_key_base64()};
  TaskPool pool_{1};
  TaskPool http_pool_{8};
  Dispatcher dispatcher_{pool_, http_pool_};
  testing::QuietServer::StopOnExit stop_first_{quiet_};
};

// HTTPS requests wait up to two minutes each; while they wait on a server that does not
// answer, a command of another kind is still answered at once.
TEST_F(StalledServerTest, HttpsRequestsHoldUpNoOtherCommand) {
  const std::string url = quiet_.url("/stall");
  send_unanswered("http_request", request(url, 120000));
  send_unanswered("firmware_download", download(url, 100));
  ASSERT_TRUE(quiet_.wait_for_requests(2));
  EXPECT_EQ(answer_of("kv_load_all", "{}").first, "\"answered\"");
}

// Requests that a server never finishes hold no worker: with more of them waiting than the
// HTTPS pool has workers, a call that needs no network is refused at once and a request is
// answered within its own time-out.
TEST_F(StalledServerTest, StalledRequestsHoldUpNoLaterHttpsCall) {
  const std::string url = quiet_.url("/stall");
  constexpr int kStalled = 12;
  for (int i = 0; i < kStalled; ++i) send_unanswered("http_request", request(url, 120000));
  EXPECT_TRUE(quiet_.wait_for_requests(kStalled)) << "every request is at the server at once";

  const struct {
    const char* command;
    std::string args;
    const char* answer;
    std::chrono::milliseconds at_least;
  } kCases[] = {
      {"firmware_download", download(url, 0), "MANIFEST_INVALID: image size", 0ms},
      {"firmware_download", download("http://127.0.0.1/x.bin", 10), "INSECURE_URL", 0ms},
      {"http_request", request("ftp://127.0.0.1/", 2000), "INSECURE_URL", 0ms},
      {"http_request", request(url, 2000), "NETWORK: timeout", 1900ms},
  };
  for (const auto& c : kCases) {
    const auto [answer, waited] = answer_of(c.command, c.args);
    EXPECT_EQ(answer, c.answer) << c.args;
    EXPECT_GE(waited, c.at_least) << c.args;
  }
}

}  // namespace
}  // namespace qorvex
