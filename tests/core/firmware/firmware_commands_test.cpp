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

// HTTPS requests wait up to two minutes each; while every worker of their pool waits on a
// server that does not answer, a command of another kind is still answered at once.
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
  // Both requests are at the server, so each holds one of the two HTTPS workers.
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

}  // namespace
}  // namespace qorvex
