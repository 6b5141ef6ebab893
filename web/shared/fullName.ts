// The owner's full name, as onboarding, settings, pairing and the profile sync accept it.

const refusedCharacters = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/u;
export const maxCodePoints = 120;

// The accepted name, trimmed, or null: control and format characters and line or paragraph
// separators are refused anywhere, and the trimmed name has 1 to 120 code points.
export function normalizeFullName(text: string): string | null {
  if (refusedCharacters.test(text)) return null;
  const trimmed = text.trim();
  const length = [...trimmed].length;
  return length >= 1 && length <= maxCodePoints ? trimmed : null;
}
