// Every command the front end may call is answered by the module that owns it: none is
// unknown to the program, and none is left to a stand-in.
#include "child_processes.h"
#include "core/dispatch/dispatcher.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <set>

namespace qorvex {
namespace {

using testing::DispatchProcess;

// The shell's and the focus guard's commands, which only the desktop program answers.
const std::set<std::string_view> kDesktopCommands = {
    "app_quit",     "app_request_quit", "app_ready",           "app_frame_drawn",        "app_set_close_behavior", "app_show_main",
    "quick_note_open", "tray_set_menu", "tray_update_item",    "tray_set_tooltip",       "window_set_material",
    "notify",       "notifications_allowed", "guard_sample",   "guard_running_browsers",
};

TEST(CommandTable, EveryCoreCommandIsAnsweredByItsModule) {
  testing::ScratchDir scratch;
  DispatchProcess program(scratch / "home");
  ASSERT_TRUE(program.running());
  for (auto name : kCommandNames) {
    const std::string command(name);
    SCOPED_TRACE(command);
    // No arguments: a command with arguments refuses the call with its own decoding error.
    const std::string answer = program.call(command, Json::object());
    ASSERT_NE(answer, "no answer");
    EXPECT_NE(answer, "error " + Dispatcher::not_found_text(command));
    if (kDesktopCommands.contains(name)) {
      EXPECT_EQ(answer, "error NOT_AVAILABLE: " + command + " needs the desktop program");
      continue;
    }
    EXPECT_EQ(answer.find("NOT_AVAILABLE"), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace qorvex
