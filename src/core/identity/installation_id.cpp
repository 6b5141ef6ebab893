/*
 * Checks stored installation ids and makes new ones; a generated UUID of 36 hexadecimal digits and
 * hyphens passes the same check when read back.
 */
#include "core/identity/installation_id.h"

#include "core/crypto/random_uuid.h"

namespace qorvex {

bool is_valid_installation_id(std::string_view text) {
  // Empty text passes here; the length test in parse_stored_installation_id is what excludes it.
  for (const char c : text) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::optional<std::string> parse_stored_installation_id(std::string_view stored) {
  if (stored.size() < kMinInstallationIdBytes || stored.size() > kMaxInstallationIdBytes) return std::nullopt;
  if (!is_valid_installation_id(stored)) return std::nullopt;
  return std::string(stored);
}

Result<std::string> new_installation_id() { return random_uuid_v4(); }

}  // namespace qorvex
