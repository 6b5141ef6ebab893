/*
 * Tests the tray icon, its menu and the commands that change them. The fixture joins a dispatcher,
 * the shell state and a real AppTray; tests send JSON arguments through the dispatcher, then read
 * the result from the live Qt menu and from state_.tray_items, the map from an id to its menu
 * action. Chosen ids are collected in chosen_.
 */
#include "shell/shell_state.h"
#include "shell/tray.h"
#include "shell/tray_commands.h"
#include "support/test_app.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

// The program's own pictures, as the program registers them at its start.
static void init_shell_resources() { Q_INIT_RESOURCE(shell); }

namespace qorvex::shell {
namespace {

QApplication& app() { return qorvex::testing::test_app<QApplication>(); }

// The wanted size is 16 times the scale: 1.25 gives exactly 20, while 1.3 gives 20.8 and moves up
// to 24. At 1.01 the 16.16 still takes 16, so a small fraction of a pixel is ignored. Beyond the
// largest picture, as with 2.5 wanting 40, the 32 is used.
TEST(TrayIconForScale, PicksTheFirstIconLargeEnough) {
  struct Case {
    double scale;
    const char* icon;
  } cases[] = {
      {0.5, ":/qorvex/tray-16.png"}, {1.0, ":/qorvex/tray-16.png"}, {1.01, ":/qorvex/tray-16.png"},
      {1.25, ":/qorvex/tray-20.png"}, {1.3, ":/qorvex/tray-24.png"}, {1.5, ":/qorvex/tray-24.png"},
      {1.75, ":/qorvex/tray-32.png"}, {2.0, ":/qorvex/tray-32.png"}, {2.5, ":/qorvex/tray-32.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(tray_icon_for_scale(c.scale).toStdString(), c.icon) << c.scale;
}

// The icon is the program's picture, read by the toolkit's own PNG reader: reading it loads
// none of the image plugins, which would stay loaded for the life of the process.
TEST(AppTray, TheIconIsThePictureAndLoadsNoImagePlugin) {
  app();
  // Q_INIT_RESOURCE cannot be expanded inside a namespace, hence the helper at file level.
  init_shell_resources();
  const AppTray tray([] {}, [](const QString&) {});
  const QIcon icon = tray.icon()->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(16, 16)});
  const QImage picture = icon.pixmap(16, 16).toImage();
  // One pixel that is not fully transparent is enough; a blank picture would otherwise pass the
  // size check.
  bool drawn = false;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) drawn = drawn || qAlpha(picture.pixel(x, y)) != 0;
  EXPECT_TRUE(drawn) << "the picture has pixels";
  // Linux lists here each file mapped into the process, shared libraries included. It has to be
  // read after the pixmap was made, since decoding is what could load a plugin.
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) EXPECT_EQ(line.find("/imageformats/"), std::string::npos) << line;
}

class TrayCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    // The application must exist before the tray, and the tray before the commands that get its
    // raw pointer. Both callbacks write to the same list, so a test sees a choice from the start
    // menu and from a later menu alike.
    tray_ = std::make_unique<AppTray>([] {}, [this](const QString& id) { chosen_.push_back(id.toStdString()); });
    register_tray_commands(dispatcher_, state_, tray_.get(), [this](const QString& id) { chosen_.push_back(id.toStdString()); });
  }

  // Works only for commands that answer before dispatch returns: the callback writes to a local
  // variable. Without an answer, value() throws and the test fails.
  CommandResult call(const char* name, const char* args) {
    std::optional<CommandResult> answer;
    bool handled = dispatcher_.dispatch(name, args, CallContext{"main"}, [&](CommandResult r) { answer = std::move(r); });
    EXPECT_TRUE(handled);
    return answer.value();
  }

  std::vector<std::string> menu_texts() {
    std::vector<std::string> out;
    // The menu is fetched from the icon on each call, so the texts are right even after a command
    // has replaced it.
    for (QAction* a : tray_->icon()->contextMenu()->actions()) out.push_back(a->isSeparator() ? "---" : a->text().toStdString());
    return out;
  }

  // The dispatcher is built on the pool, so the pool is declared first and is destroyed after it.
  TaskPool pool_{1};
  Dispatcher dispatcher_{pool_};
  ShellState state_;
  std::unique_ptr<AppTray> tray_;
  std::vector<std::string> chosen_;
};

TEST_F(TrayCommandsTest, TheStartMenuOpensAndQuits) {
  EXPECT_EQ(menu_texts(), (std::vector<std::string>{"Qorvex", "---", "Quit Qorvex"}));
  EXPECT_EQ(tray_->icon()->toolTip().toStdString(), "Qorvex");
  EXPECT_TRUE(state_.tray_items.empty()) << "the start menu's items cannot be relabelled";
}

TEST_F(TrayCommandsTest, SetMenuReplacesMenuItemsAndTooltip) {
  // The odd entries must all be accepted: a label on a separator, a repeated id, an accelerator
  // that is no key, and an unknown field.
  auto r = call("tray_set_menu", R"({"entries":[
      {"id":"open","label":"Qorvex IO"},
      {"id":"status","label":"Connected","enabled":false},
      {"id":"sep1","separator":true,"label":"ignored"},
      {"id":"dup","label":"first"},
      {"id":"dup","label":"second","accelerator":"not a key +++"},
      {"id":"quit","label":"Quit","accelerator":"Ctrl+Q","extra":1}],
      "tooltip":"Qorvex — focus"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(menu_texts(), (std::vector<std::string>{"Qorvex IO", "Connected", "---", "first", "second", "Quit"}));
  EXPECT_EQ(tray_->icon()->toolTip().toStdString(), "Qorvex — focus");
  // Six entries less the separator leave five, and the two named dup share one key, which gives
  // four.
  EXPECT_EQ(state_.tray_items.size(), 4u) << "separators are not kept, the later duplicate wins";
  EXPECT_FALSE(state_.tray_items["status"]->isEnabled());
  EXPECT_EQ(state_.tray_items["quit"]->shortcut().toString().toStdString(), "Ctrl+Q");

  // The map holds the later dup, so the update reaches the item at index 4 and leaves the one at
  // index 3 alone.
  ASSERT_TRUE(call("tray_update_item", R"({"id":"dup","label":"changed","enabled":false})").ok());
  EXPECT_EQ(menu_texts()[3], "first");
  EXPECT_EQ(menu_texts()[4], "changed");
  ASSERT_TRUE(call("tray_update_item", R"({"id":"sep1","label":"x"})").ok()) << "an unknown id does nothing";
  ASSERT_TRUE(call("tray_update_item", R"({"id":"quit"})").ok()) << "only an id changes nothing";
  EXPECT_EQ(menu_texts()[5], "Quit");

  // trigger() acts as a click would; the callback receives the id "open", not the label "Qorvex
  // IO".
  state_.tray_items["open"]->trigger();
  EXPECT_EQ(chosen_, (std::vector<std::string>{"open"}));
}

TEST_F(TrayCommandsTest, ABadEntryKeepsTheOldMenu) {
  ASSERT_TRUE(call("tray_set_menu", R"({"entries":[{"id":"a","label":"A"}],"tooltip":"t"})").ok());
  // All arguments have to be checked before the menu is touched. This call fails on an entry and
  // the next on the tooltip, and after both the menu and the map still hold the item from the
  // first call.
  auto missing_id = call("tray_set_menu", R"({"entries":[{"label":"no id"}],"tooltip":"t2"})");
  EXPECT_EQ(missing_id.error(), "invalid args `entries` for command `tray_set_menu`: missing field `id`");
  auto no_tooltip = call("tray_set_menu", R"({"entries":[]})");
  EXPECT_EQ(no_tooltip.error(),
            "invalid args `tooltip` for command `tray_set_menu`: command tray_set_menu missing required key tooltip");
  EXPECT_EQ(menu_texts(), (std::vector<std::string>{"A"}));
  EXPECT_EQ(state_.tray_items.count("a"), 1u);

  // An empty list is valid, unlike a missing key, and clears the menu and the map together.
  ASSERT_TRUE(call("tray_set_menu", R"({"entries":[],"tooltip":"empty"})").ok());
  EXPECT_TRUE(menu_texts().empty());
  EXPECT_TRUE(state_.tray_items.empty());
}

}  // namespace
}  // namespace qorvex::shell
