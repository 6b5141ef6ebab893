// firmware_download through the dispatcher: what it answers before any download starts.
#include "core/firmware/firmware_commands.h"

#include "core/folders/data_folders.h"
#include "support/recording_events.h"
#include "support/scratch_app_folders.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qorvex
