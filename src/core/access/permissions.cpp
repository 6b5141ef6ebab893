/*
 * Decides which commands a web view may call and which URLs it may have opened.
 * build_permission_table turns the constant lists into a table of grants and scopes. For a call,
 * origin_of_content classifies the page, judge_call returns the grants that admit the caller, and
 * check_open_url takes those grants, gathers their scopes through scopes_of_call and tests the
 * URL. Grants and scopes are handed on as pointers into the table, so it has to outlive them and
 * stay unchanged while they are in use.
 */
#include "core/access/permissions.h"

#include "core/access/app_origin.h"

#include <array>

namespace qorvex {
namespace {

// Every command that the windows "main" and "quicknote" may call from the program's own
// front end. The front end calls only some of them; the rest are the modules' default
// sets, granted whole.
constexpr std::array<std::string_view, 118> kGrantedCommands = {
    // app: its default set
    "app:bundle_type",
    "app:identifier",
    "app:name",
    "app:register_listener",
    "app:remove_listener",
    "app:supports_multiple_windows",
    "app:framework_version",
    "app:version",
    // autostart: its default set
    "autostart:disable",
    "autostart:enable",
    "autostart:is_enabled",
    // clipboard: by name only; not clear, read_text, write_image or write_html
    "clipboard:read_image",
    "clipboard:write_text",
    // dialog: by name only; not message, so page alerts and confirms are refused
    "dialog:open",
    "dialog:save",
    // event: its default set
    "event:emit",
    "event:emit_to",
    "event:listen",
    "event:unlisten",
    // global_shortcut: by name only; not register_all
    "global_shortcut:is_registered",
    "global_shortcut:register",
    "global_shortcut:unregister",
    "global_shortcut:unregister_all",
    // image: its default set
    "image:from_bytes",
    "image:from_path",
    "image:new",
    "image:rgba",
    "image:size",
    // menu: its default set
    "menu:append",
    "menu:create_default",
    "menu:get",
    "menu:insert",
    "menu:is_checked",
    "menu:is_enabled",
    "menu:items",
    "menu:new",
    "menu:popup",
    "menu:prepend",
    "menu:remove",
    "menu:remove_at",
    "menu:set_accelerator",
    "menu:set_as_app_menu",
    "menu:set_as_help_menu_for_nsapp",
    "menu:set_as_window_menu",
    "menu:set_as_windows_menu_for_nsapp",
    "menu:set_checked",
    "menu:set_enabled",
    "menu:set_icon",
    "menu:set_text",
    "menu:text",
    // opener: its default set
    "opener:open_url",
    "opener:reveal_item_in_dir",
    // path: its default set
    "path:basename",
    "path:dirname",
    "path:extname",
    "path:is_absolute",
    "path:join",
    "path:normalize",
    "path:resolve",
    "path:resolve_directory",
    // resources: its default set
    "resources:close",
    // tray: its default set
    "tray:get_by_id",
    "tray:new",
    "tray:remove_by_id",
    "tray:set_icon",
    "tray:set_icon_as_template",
    "tray:set_icon_with_as_template",
    "tray:set_menu",
    "tray:set_show_menu_on_left_click",
    "tray:set_temp_dir_path",
    "tray:set_title",
    "tray:set_tooltip",
    "tray:set_visible",
    // webview: its default set
    "webview:get_all_webviews",
    "webview:internal_toggle_devtools",
    "webview:webview_position",
    "webview:webview_size",
    // window: its default set of queries plus internal_toggle_maximize...
    "window:activity_name",
    "window:available_monitors",
    "window:current_monitor",
    "window:cursor_position",
    "window:get_all_windows",
    "window:inner_position",
    "window:inner_size",
    "window:internal_toggle_maximize",
    "window:is_always_on_top",
    "window:is_closable",
    "window:is_decorated",
    "window:is_enabled",
    "window:is_focused",
    "window:is_fullscreen",
    "window:is_maximizable",
    "window:is_maximized",
    "window:is_minimizable",
    "window:is_minimized",
    "window:is_resizable",
    "window:is_visible",
    "window:monitor_from_point",
    "window:outer_position",
    "window:outer_size",
    "window:primary_monitor",
    "window:scale_factor",
    "window:scene_identifier",
    "window:theme",
    "window:title",
    // ...and what the frameless windows need to move, size and show themselves; not
    // set_title, set_position or set_decorations
    "window:center",
    "window:close",
    "window:hide",
    "window:maximize",
    "window:minimize",
    "window:set_always_on_top",
    "window:set_focus",
    "window:set_size",
    "window:set_theme",
    "window:show",
    "window:start_dragging",
    "window:toggle_maximize",
    "window:unmaximize",
};

// Ties the second open_url grant to its entry in commandScopes; both sides must use the same
// number.
constexpr std::uint64_t kSettingsPageScope = 1;

// An empty scopeId means the grant brings no scope of its own.
struct SecondGrant {
  std::string_view command;
  std::optional<std::uint64_t> scopeId;
};

// Commands granted a second time. Apart from open_url, whose second grant adds the
// settings-page scope, the second grant repeats the first and admits nothing more.
constexpr SecondGrant kSecondGrants[] = {
    {"event:emit", std::nullopt},
    {"event:emit_to", std::nullopt},
    {"event:listen", std::nullopt},
    {"event:unlisten", std::nullopt},
    {"window:internal_toggle_maximize", std::nullopt},
    {"window:is_maximized", std::nullopt},
    {"opener:open_url", kSettingsPageScope},
};

// These are compiled as globs, but hold no special characters, so each matches just that exact
// label.
constexpr std::string_view kWindowLabels[] = {"main", "quicknote"};

// Key of the opener's global scope: build_permission_table stores under it and check_open_url
// looks it up.
constexpr std::string_view kOpenerModule = "opener";

// Builds a grant for the windows in kWindowLabels. It sets no context and no webview patterns, so
// callers are admitted by their window label.
Result<CommandGrant> local_grant(std::optional<std::uint64_t> scope_id) {
  CommandGrant grant;
  for (std::string_view label : kWindowLabels) {
    Result<GlobPattern> pattern = GlobPattern::compile(label);
    if (!pattern) return pattern.error_value();
    grant.windowPatterns.push_back(std::move(pattern).value());
  }
  grant.scopeId = scope_id;
  return grant;
}

// Wraps each pattern as {"url": pattern}, the shape url_pattern reads back. Only the allow list is
// filled.
PermissionScope url_scope(std::initializer_list<std::string_view> patterns) {
  PermissionScope scope;
  for (std::string_view pattern : patterns) scope.allow.push_back(Json{{"url", pattern}});
  return scope;
}

// A local grant never covers a remote page, nor a remote grant a local one. The locality tests
// come first because remoteUrl may be dereferenced only when both sides are remote.
bool context_matches(const GrantContext& context, const CallOrigin& origin) {
  if (context.is_local()) return origin.is_local();
  return !origin.is_local() && context.remoteUrl->matches(*origin.remoteUrl);
}

// An empty list matches nothing, so a grant without window and webview patterns admits nobody.
bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view text) {
  for (const GlobPattern& pattern : patterns) {
    if (pattern.matches(text)) return true;
  }
  return false;
}

// The origin must fit in every case; after that either label is enough.
bool admits_caller(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const CallOrigin& origin) {
  return context_matches(grant.context, origin) &&
         (any_matches(grant.webviewPatterns, webview_label) ||
          any_matches(grant.windowPatterns, window_label));
}

// Touches only A to Z, whatever the locale, and leaves bytes outside ASCII as they are.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The URL pattern of an opener scope value, or nothing when the value has none.
std::optional<GlobPattern> url_pattern(const ScopeValue& value) {
  if (!value.is_object()) return std::nullopt;
  const auto url = value.find("url");
  if (url == value.end() || !url->is_string()) return std::nullopt;
  Result<GlobPattern> pattern = GlobPattern::compile(url->get_ref<const std::string&>());
  // A pattern that does not compile counts as none. check_open_url reads that strictly on both
  // sides: a deny entry then refuses, an allow entry admits nothing.
  if (!pattern) return std::nullopt;
  return std::move(pattern).value();
}

}  // namespace

// Fails as a whole when a window label does not compile, so no partly filled table is returned.
Result<CommandPermissionTable> build_permission_table() {
  CommandPermissionTable table;
  for (std::string_view command : kGrantedCommands) {
    Result<CommandGrant> grant = local_grant(std::nullopt);
    if (!grant) return grant.error_value();
    table.allowedCommands[std::string(command)].push_back(std::move(grant).value());
  }
  // Appends to the list the first loop made, so opener:open_url ends up with two grants: one
  // without a scope and one with kSettingsPageScope.
  for (const SecondGrant& second : kSecondGrants) {
    Result<CommandGrant> grant = local_grant(second.scopeId);
    if (!grant) return grant.error_value();
    table.allowedCommands[std::string(second.command)].push_back(std::move(grant).value());
  }
  // Reaches only callers whose matched grants carry this id, whereas the global scope below
  // applies to every URL check for the opener.
  table.commandScopes[kSettingsPageScope] = url_scope({"ms-settings:*"});
  table.globalScopes[std::string(kOpenerModule)] =
      url_scope({"mailto:*", "tel:*", "http://*", "https://*"});
  // Lets judge_call pass commands without a ":" from local pages without an entry in the table.
  table.checksOwnCommands = false;
  return table;
}

CallOrigin origin_of_content(std::string_view content_url) {
  constexpr std::string_view origin = kAppOrigin;
  // Also keeps the index in the loop below within the text.
  if (content_url.size() < origin.size()) return CallOrigin::remote(std::string(content_url));
  for (std::size_t i = 0; i < origin.size(); ++i) {
    if (ascii_lower(content_url[i]) != origin[i])
      return CallOrigin::remote(std::string(content_url));
  }
  // "qorvex://localhost.example" and "qorvex://localhost:81" are other origins.
  const std::string_view rest = content_url.substr(origin.size());
  // The origin must end here or be followed by a path, query or fragment; any other character
  // would continue the host or start a port.
  if (rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#') {
    return CallOrigin::local();
  }
  return CallOrigin::remote(std::string(content_url));
}

// Checks in a fixed order: the exemption for own commands, then denials, then grants. Success can
// carry an empty list, so callers must tell a refusal by the error and not by the number of
// grants.
JudgeOutcome judge_call(const CommandPermissionTable& table, std::string_view command,
                        std::string_view window_label, std::string_view webview_label,
                        const CallOrigin& origin) {
  // Module commands have the form "window:close"; a name without a colon is one of the program's
  // own.
  const bool own_command = command.find(':') == std::string_view::npos;
  // Returns before the denied and allowed lists are read, and with no grants, so no command scopes
  // follow from such a call.
  if (own_command && origin.is_local() && !table.checksOwnCommands) {
    return std::vector<const CommandGrant*>{};
  }

  auto refusal = [&] { return Error{"Command " + std::string(command) + " not allowed by ACL"}; };
  if (const auto denied = table.deniedCommands.find(command);
      denied != table.deniedCommands.end()) {
    // A denial looks at the origin alone; the window and webview labels play no part, and one
    // fitting entry outweighs all grants.
    for (const CommandGrant& grant : denied->second) {
      if (context_matches(grant.context, origin)) return refusal();
    }
  }

  std::vector<const CommandGrant*> matched;
  if (const auto allowed = table.allowedCommands.find(command);
      allowed != table.allowedCommands.end()) {
    // Collects every fitting grant instead of stopping at the first, because a later one may bring
    // a scope: for open_url only the second does.
    for (const CommandGrant& grant : allowed->second) {
      if (admits_caller(grant, window_label, webview_label, origin)) matched.push_back(&grant);
    }
  }
  // An unknown command and a known one called from the wrong window or origin get the same
  // refusal.
  if (matched.empty()) return refusal();
  return matched;
}

// Command scopes depend on the matched grants, the global scope only on the module name. The
// result points into the table.
CallScopes scopes_of_call(const CommandPermissionTable& table,
                          std::span<const CommandGrant* const> matched, std::string_view module) {
  CallScopes scopes;
  for (const CommandGrant* grant : matched) {
    if (!grant->scopeId) continue;
    // An id without an entry in commandScopes adds no scope and is not an error.
    if (const auto scope = table.commandScopes.find(*grant->scopeId);
        scope != table.commandScopes.end()) {
      scopes.commandScopes.push_back(&scope->second);
    }
  }
  if (const auto global = table.globalScopes.find(module); global != table.globalScopes.end()) {
    scopes.globalScope = &global->second;
  }
  return scopes;
}

Status check_open_url(const CommandPermissionTable& table,
                      std::span<const CommandGrant* const> matched, std::string_view url) {
  CallScopes scopes = scopes_of_call(table, matched, kOpenerModule);
  // Command scopes and the global scope are pooled: a deny in one applies to URLs that another
  // allows.
  std::vector<const PermissionScope*> all = std::move(scopes.commandScopes);
  if (scopes.globalScope != nullptr) all.push_back(scopes.globalScope);

  const Error refused{"Not allowed to open url " + std::string(url)};
  // A deny entry that cannot be read refuses everything rather than nothing.
  for (const PermissionScope* scope : all) {
    for (const ScopeValue& value : scope->deny) {
      const std::optional<GlobPattern> pattern = url_pattern(value);
      if (!pattern || pattern->matches(url)) return refused;
    }
  }
  // A separate pass after all deny entries, so the order of the scopes cannot let an allow win
  // over a deny.
  for (const PermissionScope* scope : all) {
    for (const ScopeValue& value : scope->allow) {
      const std::optional<GlobPattern> pattern = url_pattern(value);
      if (pattern && pattern->matches(url)) return ok_status();
    }
  }
  // Also the answer when there are no scopes at all: a URL needs an allow entry that matches it.
  return refused;
}

}  // namespace qorvex
