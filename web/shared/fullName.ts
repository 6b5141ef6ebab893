// The owner's full name as onboarding, the settings page, pairing and the profile accept it.

// Control, format and line or paragraph separator characters never belong in a name.
const refused = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;
export const FULL_NAME_MAX = 120;

// The trimmed name, or null when it is refused.
export function normalizeFullName(text: string): string | null {
  if (refused.test(text)) return null;
  const trimmed = text.trim();
  const length = [...trimmed].length;
  return length >= 1 && length <= FULL_NAME_MAX ? trimmed : null;
}
