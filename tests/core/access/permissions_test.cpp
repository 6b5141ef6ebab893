/*
 * Checks the access rules in two layers. Most tests use the table from build_permission_table,
 * pinning its exact contents and asking judge_call which commands a window may call; the grants it
 * returns then feed check_open_url and scopes_of_call. The last test builds a small table by hand
 * for cases the real one lacks. Since contents and counts are pinned, a deliberate change to the
 * grants needs a matching change here.
 */
#include "core/access/permissions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qorvex {
namespace {

// Builds a fresh table for each test, so a test may alter table_ without affecting the others.
class PermissionTable : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<CommandPermissionTable> built = build_permission_table();
    // On failure this leaves SetUp, and GoogleTest then skips the test body, so no test runs on an
    // empty table.
    ASSERT_TRUE(built.ok()) << built.error();
    table_ = std::move(built).value();
  }

  // Passes the same label for the window and its webview and treats the content as local; tests
  // that need these to differ call judge_call directly.
  JudgeOutcome judge_local(std::string_view command, std::string_view window = "main") {
    return judge_call(table_, command, window, window, CallOrigin::local());
  }

  CommandPermissionTable table_;
};

// The text names the command but not the cause, so a wrong label, an unknown command and a remote
// origin read the same to the caller.
std::string refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

// The per-module numbers add up to 118. Seven commands carry a second grant, which gives the 125.
TEST_F(PermissionTable, Holds118CommandsWith125Grants) {
  std::map<std::string, int> per_module;
  std::size_t grants = 0;
  for (const auto& [name, list] : table_.allowedCommands) {
    // The part before the colon is the module. The check comes first because the counting below
    // cuts the name at that position.
    ASSERT_NE(name.find(':'), std::string::npos) << name;
    ++per_module[name.substr(0, name.find(':'))];
    grants += list.size();
  }
  EXPECT_EQ(table_.allowedCommands.size(), 118u);
  EXPECT_EQ(grants, 125u);
  const std::map<std::string, int> expected = {
      {"app", 8},     {"autostart", 3}, {"clipboard", 2},
      {"dialog", 2},  {"event", 4},     {"global_shortcut", 4},
      {"image", 5},   {"menu", 22},     {"opener", 2},
      {"path", 8},    {"resources", 1}, {"tray", 12},
      {"webview", 4}, {"window", 41}};
  EXPECT_EQ(per_module, expected);
  EXPECT_TRUE(table_.deniedCommands.empty());
  // While this is false, the program's own commands, whose names have no colon, are not looked up
  // in the table for local callers.
  EXPECT_FALSE(table_.checksOwnCommands);
}

// The webview patterns are empty, so admission rests on the window label, and the order of the two
// window patterns is pinned as well.
TEST_F(PermissionTable, EveryGrantIsForBothWindowsFromLocalContent) {
  for (const auto& [name, list] : table_.allowedCommands) {
    for (const CommandGrant& grant : list) {
      SCOPED_TRACE(name);
      ASSERT_EQ(grant.windowPatterns.size(), 2u);
      EXPECT_EQ(grant.windowPatterns[0].text(), "main");
      EXPECT_EQ(grant.windowPatterns[1].text(), "quicknote");
      EXPECT_TRUE(grant.webviewPatterns.empty());
      EXPECT_TRUE(grant.context.is_local());
    }
  }
}

TEST_F(PermissionTable, SevenCommandsCarryTwoGrantsAndOnlyOpenUrlHasAScope) {
  // Collects the scope ids of commands with more than one grant, in grant order. A command with a
  // single grant must not refer to a scope.
  std::map<std::string, std::vector<std::optional<std::uint64_t>>> doubles;
  for (const auto& [name, list] : table_.allowedCommands) {
    if (list.size() == 1) {
      EXPECT_FALSE(list[0].scopeId.has_value()) << name;
      continue;
    }
    for (const CommandGrant& grant : list) doubles[name].push_back(grant.scopeId);
  }
  using Scopes = std::vector<std::optional<std::uint64_t>>;
  // Two grants without a scope id, which is not the same as an empty list of grants.
  const Scopes none = {std::nullopt, std::nullopt};
  const std::map<std::string, Scopes> expected = {
      {"event:emit", none},
      {"event:emit_to", none},
      {"event:listen", none},
      {"event:unlisten", none},
      {"opener:open_url", {std::nullopt, 1}},
      {"window:internal_toggle_maximize", none},
      {"window:is_maximized", none},
  };
  EXPECT_EQ(doubles, expected);
}

// Command scopes are found by the number a grant carries, global scopes by module name. Scope 1
// adds the settings pages, and the opener scope holds the mail, phone and web addresses.
TEST_F(PermissionTable, Scopes) {
  ASSERT_EQ(table_.commandScopes.size(), 1u);
  const PermissionScope& settings = table_.commandScopes.at(1);
  EXPECT_EQ(settings.allow, (std::vector<ScopeValue>{Json{{"url", "ms-settings:*"}}}));
  EXPECT_TRUE(settings.deny.empty());

  ASSERT_EQ(table_.globalScopes.size(), 1u);
  const PermissionScope& opener = table_.globalScopes.at("opener");
  EXPECT_EQ(opener.allow,
            (std::vector<ScopeValue>{Json{{"url", "mailto:*"}}, Json{{"url", "tel:*"}},
                                     Json{{"url", "http://*"}}, Json{{"url", "https://*"}}}));
  EXPECT_TRUE(opener.deny.empty());
}

TEST_F(PermissionTable, OnlyTheTwoWindowLabelsExactlyAreAdmitted) {
  // Labels that differ by case, a leading blank or extra characters are refused. The label "*" is
  // plain text here: a star has meaning in a pattern, not in the text being matched.
  const std::pair<std::string, bool> labels[] = {
      {"main", true},       {"quicknote", true}, {"Main", false},
      {"MAIN", false},      {"main2", false},    {"quicknote-x", false},
      {"Quicknote", false}, {" main", false},    {"quick", false},
      {"", false},          {"*", false},
  };
  for (const auto& [label, admitted] : labels) {
    // One command with a single grant, one with two, and one whose second grant has a scope, so
    // that label matching is shown to be alike for all three.
    for (const char* command : {"window:show", "event:emit_to", "opener:open_url"}) {
      SCOPED_TRACE(label + " calls " + command);
      const JudgeOutcome outcome = judge_local(command, label);
      EXPECT_EQ(outcome.ok(), admitted);
      if (!admitted) {
        EXPECT_EQ(outcome.error(), refusal(command));
      }
    }
  }
}

// The window is "settings" and the webview inside it "main". Because the grants list window
// patterns only, the webview's label does not help.
TEST_F(PermissionTable, AWebviewLabelDoesNotStandInForTheWindowLabel) {
  const JudgeOutcome outcome =
      judge_call(table_, "window:show", "settings", "main", CallOrigin::local());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), refusal("window:show"));
}

// Some entries are well-formed names without a grant, even in modules that do have grants. The
// last four are damaged forms of a granted name: without its command, without its module, with a
// trailing blank, and with a capital letter.
TEST_F(PermissionTable, CommandsOutsideTheGrantsAreRefused) {
  for (const char* command : {"window:set_title",
                              "window:set_position",
                              "window:set_decorations",
                              "dialog:message",
                              "dialog:ask",
                              "dialog:confirm",
                              "clipboard:read_text",
                              "clipboard:clear",
                              "clipboard:write_image",
                              "clipboard:write_html",
                              "global_shortcut:register_all",
                              "window_state:save_window_state",
                              "window_state:restore_state",
                              "window_state:filename",
                              "fs:read_file",
                              "shell:execute",
                              "window:",
                              ":show",
                              "window:show ",
                              "Window:show"}) {
    for (const char* window : {"main", "quicknote"}) {
      SCOPED_TRACE(std::string(command) + " from " + window);
      const JudgeOutcome outcome = judge_local(command, window);
      ASSERT_FALSE(outcome.ok());
      EXPECT_EQ(outcome.error(), refusal(command));
    }
  }
}

// Lists what the pages call from each window, so that removing a grant still in use fails here
// with the command's name. Both windows hold the same grants; the split records use, not a
// difference in rights.
TEST_F(PermissionTable, EveryCommandTheFrontEndCallsIsAdmittedFromItsWindow) {
  const std::pair<const char*, std::vector<const char*>> uses[] = {
      {"main",
       {"window:is_maximized",
        "window:minimize",
        "window:toggle_maximize",
        "window:close",
        "window:set_theme",
        "window:start_dragging",
        "window:internal_toggle_maximize",
        "event:listen",
        "event:unlisten",
        "event:emit_to",
        "opener:open_url",
        "opener:reveal_item_in_dir",
        "path:resolve_directory",
        "clipboard:write_text",
        "clipboard:read_image",
        "image:size",
        "image:rgba",
        "dialog:save",
        "dialog:open",
        "autostart:is_enabled",
        "autostart:enable",
        "autostart:disable",
        "global_shortcut:register",
        "global_shortcut:unregister"}},
      {"quicknote",
       {"window:show", "window:set_focus", "window:hide", "window:set_theme", "window:set_size",
        "window:start_dragging", "window:internal_toggle_maximize", "event:listen",
        "event:unlisten", "event:emit_to"}},
  };
  for (const auto& [window, commands] : uses) {
    for (const char* command : commands) {
      SCOPED_TRACE(std::string(command) + " from " + window);
      const JudgeOutcome outcome = judge_local(command, window);
      ASSERT_TRUE(outcome.ok()) << outcome.error();
      // The outcome carries the grants that admitted the call, and for a command from the table
      // there has to be at least one.
      EXPECT_FALSE(outcome->empty());
    }
  }
}

// These are six of the seven commands with two grants; opener:open_url is tested apart because its
// second grant has a scope.
TEST_F(PermissionTable, DoubleGrantsAdmitExactlyLikeSingleOnes) {
  for (const char* command : {"event:emit", "event:emit_to", "event:listen", "event:unlisten",
                              "window:internal_toggle_maximize", "window:is_maximized"}) {
    SCOPED_TRACE(command);
    for (const char* window : {"main", "quicknote"}) {
      const JudgeOutcome outcome = judge_local(command, window);
      ASSERT_TRUE(outcome.ok());
      // Both matching grants are returned, not just the first. Scopes are gathered from this list,
      // so stopping early would lose those of later grants.
      EXPECT_EQ(outcome->size(), 2u);
    }
    for (const char* window : {"Main", "main2", "quicknote-x"}) {
      EXPECT_FALSE(judge_local(command, window).ok());
    }
    // The labels are right here, so it is the remote origin alone that causes the refusal.
    EXPECT_FALSE(
        judge_call(table_, command, "main", "main", CallOrigin::remote("https://example.com/"))
            .ok());
  }
}

// A name without a colon is one of the program's own commands. From local content it passes
// whatever the labels, with an empty list since no grant was consulted; from remote content it is
// refused even with valid labels.
TEST_F(PermissionTable, OwnCommandsAreNotJudgedForLocalContentAndRefusedForRemote) {
  const JudgeOutcome local =
      judge_call(table_, "kv_load_all", "anything", "anything", CallOrigin::local());
  ASSERT_TRUE(local.ok());
  EXPECT_TRUE(local->empty());

  const JudgeOutcome remote = judge_call(table_, "kv_load_all", "main", "main",
                                         CallOrigin::remote("https://evil.example/"));
  ASSERT_FALSE(remote.ok());
  EXPECT_EQ(remote.error(), refusal("kv_load_all"));
}

TEST_F(PermissionTable, BuiltInCommandsFromRemoteContentAreRefused) {
  // The address begins like the program's own origin but is handed over as remote, so this shows
  // the judge refusing remote content; recognising such an address is tested below.
  const JudgeOutcome outcome = judge_call(table_, "window:show", "main", "main",
                                          CallOrigin::remote("qorvex://localhost.evil/"));
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), refusal("window:show"));
}

// Scheme and host are compared without regard to case, and the host must match completely, so a
// longer host, a shorter one or an added port is remote. Path, query and fragment play no part.
TEST(OriginOfContent, OnlyTheProgramsOwnOriginIsLocal) {
  const std::pair<std::string, bool> cases[] = {
      {"qorvex://localhost", true},
      {"qorvex://localhost/", true},
      {"qorvex://localhost/index.html?x=1#y", true},
      {"qorvex://localhost?x", true},
      {"QORVEX://LocalHost/index.html", true},
      {"qorvex://localhost.evil.com/", false},
      {"qorvex://localhost:81/", false},
      {"qorvex://localhos", false},
      {"qorvex://other/", false},
      {"https://localhost/", false},
      {"http://ipc.localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& [url, local] : cases) {
    SCOPED_TRACE(url);
    const CallOrigin origin = origin_of_content(url);
    EXPECT_EQ(origin.is_local(), local);
    if (!local) {
      // A remote origin keeps the address exactly as given, including an empty one, for later
      // matching against remote patterns.
      EXPECT_EQ(origin.remoteUrl, url);
    }
  }
}

TEST_F(PermissionTable, OpenUrlTable) {
  // The grants come from a real judgement, so the table below is checked with both of them, and
  // with both scopes in effect.
  const JudgeOutcome admitted = judge_local("opener:open_url");
  ASSERT_TRUE(admitted.ok());
  ASSERT_EQ(admitted->size(), 2u);

  const std::pair<std::string, bool> cases[] = {
      {"ms-settings:notifications", true},
      {"ms-settings:", true},
      {"mailto:support@qorvex.uz", true},
      {"tel:+998901234567", true},
      {"http://example.com/", true},
      {"https://qorvex.uz/privacy", true},
      {"https://", true},
      {"file:///C:/Windows/System32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"ms-settingsx:notifications", false},
      {"ms-settings", false},
      {"MS-SETTINGS:notifications", false},
      {"HTTPS://qorvex.uz/", false},
      {"http:example.com", false},
      {" https://qorvex.uz/", false},
      {"mailto", false},
      {"data:text/html,<p>", false},
      {"", false},
  };
  for (const auto& [url, accepted] : cases) {
    SCOPED_TRACE(url);
    const Status status = check_open_url(table_, *admitted, url);
    EXPECT_EQ(status.ok(), accepted);
    if (!accepted) {
      EXPECT_EQ(status.error(), "Not allowed to open url " + url);
    }
  }
}

// The first grant has no scope id, so just the module's global scope applies: web addresses still
// pass, but settings pages need the second grant, which refers to scope 1.
TEST_F(PermissionTable, SettingsPagesNeedTheScopedGrant) {
  const std::vector<const CommandGrant*> first_only = {
      &table_.allowedCommands.at("opener:open_url").front()};
  EXPECT_TRUE(check_open_url(table_, first_only, "https://qorvex.uz/").ok());
  const Status status = check_open_url(table_, first_only, "ms-settings:notifications");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Not allowed to open url ms-settings:notifications");
}

// The result holds pointers into the table rather than copies, as the address comparisons show, so
// it must not be used after the table is gone or changed in a way that moves its entries.
TEST_F(PermissionTable, ScopesOfACallFollowTheGrants) {
  const JudgeOutcome admitted = judge_local("opener:open_url");
  ASSERT_TRUE(admitted.ok());
  const CallScopes scopes = scopes_of_call(table_, *admitted, "opener");
  ASSERT_EQ(scopes.commandScopes.size(), 1u);
  EXPECT_EQ(scopes.commandScopes[0], &table_.commandScopes.at(1));
  EXPECT_EQ(scopes.globalScope, &table_.globalScopes.at("opener"));

  const JudgeOutcome show = judge_local("window:show");
  ASSERT_TRUE(show.ok());
  const CallScopes none = scopes_of_call(table_, *show, "window");
  EXPECT_TRUE(none.commandScopes.empty());
  // A module without a global scope gives a null pointer, which callers have to check for.
  EXPECT_EQ(none.globalScope, nullptr);
}

TEST_F(PermissionTable, DenyComesBeforeAllow) {
  table_.globalScopes.at("opener").deny.push_back(Json{{"url", "https://blocked.example/*"}});
  const JudgeOutcome admitted = judge_local("opener:open_url");
  ASSERT_TRUE(admitted.ok());
  EXPECT_TRUE(check_open_url(table_, *admitted, "https://fine.example/").ok());
  const Status status = check_open_url(table_, *admitted, "https://blocked.example/x");
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "Not allowed to open url https://blocked.example/x");
}

TEST_F(PermissionTable, AnUnreadableDenyEntryRefusesEverything) {
  // The entry has no "url" member, so it cannot be compared with an address. It counts as a
  // refusal of everything, including an address that the separate global scope allows; ignoring it
  // would drop a restriction unnoticed.
  table_.commandScopes.at(1).deny.push_back(Json{{"path", "*"}});
  const JudgeOutcome admitted = judge_local("opener:open_url");
  ASSERT_TRUE(admitted.ok());
  EXPECT_FALSE(check_open_url(table_, *admitted, "https://qorvex.uz/").ok());
}

// Grants for content at other addresses, and denied commands, do not occur in the
// program's table; the judge still has to honour them.
Result<GlobPattern> compiled(std::string_view text) { return GlobPattern::compile(text); }

TEST(JudgeCall, RemoteGrantsAndDeniedCommands) {
  CommandPermissionTable table;
  // Admits window "main" only for content whose address matches the pattern. The local case below
  // shows that a remote grant does not include local content.
  CommandGrant remote;
  remote.windowPatterns.push_back(compiled("main").value());
  remote.context.remoteUrl = compiled("https://*.example.com/*").value();
  table.allowedCommands["window:show"].push_back(remote);

  // Has webview patterns and no window patterns, so the window's label is free. Its context is
  // left at the default, which admits local content.
  CommandGrant by_webview;
  by_webview.webviewPatterns.push_back(compiled("panel-*").value());
  table.allowedCommands["window:hide"].push_back(by_webview);
  table.allowedCommands["window:close"].push_back(by_webview);
  // Without any patterns this entry covers all labels for local content. It wins over the allowing
  // grant that window:close has as well.
  CommandGrant deny_local;
  table.deniedCommands["window:close"].push_back(deny_local);

  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    CallOrigin origin;
    bool admitted;
  };
  // The two window:hide cases swap the labels: "panel-1" admits as the webview but not as the
  // window.
  const Case cases[] = {
      {"window:show", "main", "main", CallOrigin::remote("https://app.example.com/x"), true},
      {"window:show", "main", "main", CallOrigin::remote("https://example.org/x"), false},
      {"window:show", "main", "main", CallOrigin::local(), false},
      {"window:show", "other", "other", CallOrigin::remote("https://app.example.com/x"), false},
      {"window:hide", "other", "panel-1", CallOrigin::local(), true},
      {"window:hide", "panel-1", "other", CallOrigin::local(), false},
      {"window:close", "other", "panel-1", CallOrigin::local(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.window + "/" + c.webview);
    const JudgeOutcome outcome = judge_call(table, c.command, c.window, c.webview, c.origin);
    EXPECT_EQ(outcome.ok(), c.admitted);
    if (!c.admitted) {
      EXPECT_EQ(outcome.error(), refusal(c.command));
    }
  }

  // With the flag on, own commands are looked up like the others, and this one has no entry in the
  // table, so even local content is refused.
  table.checksOwnCommands = true;
  EXPECT_FALSE(judge_call(table, "kv_load_all", "main", "main", CallOrigin::local()).ok());
}

}  // namespace
}  // namespace qorvex
