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

// HTTPS requests wait up to two minutes each; while they wait on a server that does not
// answer, a command of another kind is still answered at once.
TEST(FirmwareCommands, HttpsRequestsHaveAPoolOfTheirOwn) {
  using namespace std::chrono_literals;
  testing::ScratchDir scratch;
  testing::QuietServer quiet(scratch.path());
  testing::ScratchAppFolders app_folders(scratch.path());
  DataFolders folders{app_folders, system_file_system()};
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  FirmwareCommandState state{events, folders, &quiet.client(), signer.public_key_base64()};
  TaskPool pool{1};
  TaskPool http_pool{2};
  Dispatcher dispatcher{pool, http_pool};
  testing::QuietServer::StopOnExit stop_first{quiet};
  register_http_commands(dispatcher, quiet.client());
  register_firmware_commands(dispatcher, state);
  dispatcher.add({"kv_load_all", RunOn::Task,
                  [](const ArgReader&, const CallContext&) -> CommandResult { return Json("answered"); }});

  const std::string url = quiet.url("/stall");
  const std::pair<const char*, std::string> kSlow[] = {
      {"http_request", R"({"request":{"method":"GET","url":")" + url + R"(","timeoutMs":120000}})"},
      {"firmware_download", R"({"args":{"url":")" + url + R"(","expectedSize":100,"sha256":")" + std::string(64, '0') +
                                R"(","signature":")" + std::string(86, 'A') + R"(==","version":"1.0.0","build":1}})"},
  };
  for (const auto& [name, args] : kSlow) {
    ASSERT_TRUE(dispatcher.dispatch(name, args, CallContext{"main"}, [](CommandResult) {}));
  }
  // Both requests are at the server.
  ASSERT_TRUE(quiet.wait_for_requests(2));

  std::promise<CommandResult> answer;
  ASSERT_TRUE(dispatcher.dispatch("kv_load_all", "{}", CallContext{"main"},
                                  [&answer](CommandResult r) { answer.set_value(std::move(r)); }));
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready) << "held up by the HTTPS requests";
  auto result = future.get();
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(*result, Json("answered"));
}

// Requests that a server never finishes hold no worker: with more of them waiting than the
// HTTPS pool has workers, a call that needs no network is refused at once and a request is
// answered within its own time-out.
TEST(FirmwareCommands, StalledRequestsHoldUpNoLaterHttpsCall) {
  using namespace std::chrono_literals;
  using Clock = std::chrono::steady_clock;
  testing::ScratchDir scratch;
  testing::QuietServer quiet(scratch.path());
  testing::ScratchAppFolders app_folders(scratch.path());
  DataFolders folders{app_folders, system_file_system()};
  testing::RecordingEvents events;
  testing::TestSigningKey signer;
  FirmwareCommandState state{events, folders, &quiet.client(), signer.public_key_base64()};
  TaskPool pool{1};
  TaskPool http_pool{8};
  Dispatcher dispatcher{pool, http_pool};
  testing::QuietServer::StopOnExit stop_first{quiet};
  register_http_commands(dispatcher, quiet.client());
  register_firmware_commands(dispatcher, state);

  const std::string url = quiet.url("/stall");
  const auto request = [&](const std::string& to, int timeout_ms) {
    return R"({"request":{"method":"GET","url":")" + to + R"(","timeoutMs":)" + std::to_string(timeout_ms) + "}}";
  };
  const auto download = [&](const std::string& to, int size) {
    return R"({"args":{"url":")" + to + R"(","expectedSize":)" + std::to_string(size) + R"(,"sha256":")" +
           std::string(64, '0') + R"(","signature":")" + std::string(86, 'A') + R"(==","version":"1.0.0","build":1}})";
  };
  constexpr int kStalled = 12;
  for (int i = 0; i < kStalled; ++i) {
    ASSERT_TRUE(dispatcher.dispatch("http_request", request(url, 120000), CallContext{"main"}, [](CommandResult) {}));
  }
  EXPECT_TRUE(quiet.wait_for_requests(kStalled)) << "every request is at the server at once";

  // Bounds for a busy machine: on a pool whose workers wait for the server, each of these
  // would wait for the stalled requests' two minutes.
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
    SCOPED_TRACE(c.args);
    auto answer = std::make_shared<std::promise<CommandResult>>();
    auto future = answer->get_future();
    const auto started = Clock::now();
    ASSERT_TRUE(dispatcher.dispatch(c.command, c.args, CallContext{"main"},
                                    [answer](CommandResult r) { answer->set_value(std::move(r)); }));
    ASSERT_EQ(future.wait_for(15s), std::future_status::ready) << "held up by the stalled requests";
    const auto waited = Clock::now() - started;
    auto result = future.get();
    EXPECT_EQ(result.ok() ? result->dump() : result.error(), c.answer);
    EXPECT_GE(waited, c.at_least);
  }
}

}  // namespace
}  // namespace qorvex
