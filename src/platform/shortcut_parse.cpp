/*
 * Turns shortcut text into modifier flags and a key name. The last part between plus signs is the
 * key, kept as written and not checked against known keys; the parts before it must be modifiers,
 * in any letter case. "Ctrl+Shift+K" gives ctrl, shift and the key "K".
 */
#include "platform/global_shortcuts.h"

#include "base/error_codes.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace qorvex {

Result<ShortcutKeys> parse_shortcut(const std::string& text) {
  ShortcutKeys keys;
  std::stringstream parts(text);
  std::string part;
  std::vector<std::string> tokens;
  while (std::getline(parts, part, '+')) tokens.push_back(part);
  // getline yields no empty part after a final plus, so "Ctrl+Alt+" would otherwise pass with
  // "Alt" as its key.
  if (tokens.empty() || text.empty() || text.back() == '+')
    return make_error(error_code::kShortcutInvalid, "\"" + text + "\" names no key");
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    std::string m = tokens[i];
    std::transform(m.begin(), m.end(), m.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (m == "ctrl" || m == "control" || m == "commandorcontrol" || m == "cmdorctrl") keys.ctrl = true;
    else if (m == "alt" || m == "option") keys.alt = true;
    else if (m == "shift") keys.shift = true;
    else if (m == "super" || m == "meta" || m == "cmd" || m == "command") keys.super = true;
    else return make_error(error_code::kShortcutInvalid, "unknown modifier \"" + tokens[i] + "\"");
  }
  keys.key = tokens.back();
  if (keys.key.empty()) return make_error(error_code::kShortcutInvalid, "\"" + text + "\" names no key");
  // Shift alone is not enough: "Shift+A" is refused.
  if (!keys.ctrl && !keys.alt && !keys.super)
    return make_error(error_code::kShortcutInvalid, "\"" + text + "\" needs Ctrl, Alt or Super");
  return keys;
}

}  // namespace qorvex
