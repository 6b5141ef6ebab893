// The content security policy of the front end, and its completion for each served page.
//
// The policy confines the page to the program's own files, lets page code talk only to
// the IPC endpoint, and admits in-memory images and sounds and run-time style elements.
// When a page is served, the script hashes of the asset table (and any nonces) are merged
// into it. The web engine cannot attach response headers to answers of our own URL
// scheme, so the page carries the result in a meta element (`insert_policy_meta`).
#pragma once

#include "core/access/policy_hash.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace qorvex {

// The origins under which the web engine reaches the IPC and asset schemes.
inline constexpr std::string_view kIpcOrigin = "http://ipc.localhost";
inline constexpr std::string_view kAssetOrigin = "http://asset.localhost";

inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' ipc: http://ipc.localhost; "
    "img-src 'self' asset: http://asset.localhost blob: data:; "
    "media-src 'self' blob: data:; "
    "style-src 'self' 'unsafe-inline'; "
    "font-src 'self' data:; "
    "script-src 'self'; "
    "connect-src ipc: http://ipc.localhost; "
    "worker-src 'self' blob:";

// Placeholders that a page may hold where a fresh nonce belongs; our own page holds none.
inline constexpr std::string_view kScriptNoncePlaceholder = "__QORVEX_SCRIPT_NONCE__";
inline constexpr std::string_view kStyleNoncePlaceholder = "__QORVEX_STYLE_NONCE__";

// Which directives serving may not extend: all of them (true), none (false), or the
// named ones. A directive that may not be extended goes out as written and its nonce
// placeholders stay in the page.
using PolicyModificationSwitch = std::variant<bool, std::vector<std::string>>;

struct PolicySettings {
  std::optional<std::string> policy;  // absent: pages are served without a policy
  PolicyModificationSwitch frozen_directives = false;
};

inline PolicySettings program_policy_settings() {
  return PolicySettings{std::string(kContentSecurityPolicy), false};
}

// Source of the 64-bit numbers that become nonces.
using RandomU64 = std::function<std::uint64_t()>;

// The operating system's random generator.
std::uint64_t system_random_u64();

struct ServedPage {
  std::optional<std::string> policy;  // the policy for this response; absent: none
  std::string body;
};

bool is_page_key(std::string_view served_key);

// Composes the policy of one response. For a page (a served key ending in ".html") the
// body is the page as valid UTF-8 with its nonce placeholders replaced, and the policy is
// `settings.policy` with the script and style sources of `hashes` and the nonces merged
// into "script-src" and "style-src". Directives keep the order of the policy text; one
// that had to be created goes last. Any other key gets its bytes back and no policy.
ServedPage served_policy(std::string_view served_key, std::string_view page_text,
                         const PolicySettings& settings, std::span<const PolicyHash> hashes,
                         const RandomU64& random);

// Puts `<meta http-equiv="Content-Security-Policy" content="...">` first inside the
// page's head, creating a head (at the start of the html element, or after the doctype)
// when the page has none.
std::string insert_policy_meta(std::string_view html, std::string_view policy);

}  // namespace qorvex
