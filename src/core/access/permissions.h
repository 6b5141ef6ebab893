// Which built-in framework commands the program's windows may call, and within which URL
// scopes the opener works. The table is assembled once from compiled-in grants; the
// judge reads it for every framework command that a web view calls.
//
// Built-in commands are named "<module>:<command>" ("window:start_dragging"); the
// program's own commands have no ":" ("kv_load_all").
#pragma once

#include "core/access/glob_pattern.h"
#include "base/result.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qorvex {

// Which content a grant admits: the program's own (local), or pages whose address
// matches `remoteUrl`.
struct GrantContext {
  std::optional<GlobPattern> remoteUrl;

  bool is_local() const { return !remoteUrl; }
};

struct CommandGrant {
  std::vector<GlobPattern> windowPatterns;
  std::vector<GlobPattern> webviewPatterns;
  GrantContext context;
  std::optional<std::uint64_t> scopeId;  // key into `commandScopes`
};

// Each module gives its own meaning to its scope values; the opener's are {"url": glob}.
using ScopeValue = Json;

struct PermissionScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

using CommandGrants = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct CommandPermissionTable {
  CommandGrants allowedCommands;  // ordered by the bytes of the name
  CommandGrants deniedCommands;
  std::map<std::uint64_t, PermissionScope> commandScopes;
  std::map<std::string, PermissionScope, std::less<>> globalScopes;  // by module name
  bool checksOwnCommands = false;
};

// The program's table: 118 commands with 125 grants for the windows "main" and
// "quicknote", the settings-page scope of the second open-URL grant, and the opener's
// global scope. Fails only if a label pattern does not compile.
Result<CommandPermissionTable> build_permission_table();

// Where the calling content comes from: the program's own front end, or an address.
struct CallOrigin {
  std::optional<std::string> remoteUrl;  // absent: local

  static CallOrigin local() { return {}; }
  static CallOrigin remote(std::string url) { return CallOrigin{std::move(url)}; }
  bool is_local() const { return !remoteUrl; }
};

// Local when `content_url` lies under the program's own origin (`kAppOrigin`).
CallOrigin origin_of_content(std::string_view content_url);

// The grants that admitted a call: empty for an own command from local content, which
// is not judged. A refusal reads "Command <name> not allowed by ACL".
using JudgeOutcome = Result<std::vector<const CommandGrant*>>;

JudgeOutcome judge_call(const CommandPermissionTable& table, std::string_view command,
                        std::string_view window_label, std::string_view webview_label,
                        const CallOrigin& origin);

struct CallScopes {
  std::vector<const PermissionScope*> commandScopes;  // of the grants' scope ids, in grant order
  const PermissionScope* globalScope = nullptr;       // the module's entry, if any
};

CallScopes scopes_of_call(const CommandPermissionTable& table,
                          std::span<const CommandGrant* const> matched, std::string_view module);

// Whether the opener may open `url` for a call admitted by `matched`: refused when it
// matches a denied pattern of the joined scopes or none of the allowed ones, with
// "Not allowed to open url <url>".
Status check_open_url(const CommandPermissionTable& table,
                      std::span<const CommandGrant* const> matched, std::string_view url);

}  // namespace qorvex
