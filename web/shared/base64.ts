// Text in and out of standard base64 (UTF-8 bytes), and the URL alphabet's decoding.

const chunkBytes = 0x8000;

export function textToBase64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  const parts: string[] = [];
  // In slices, so that a long text never exceeds the argument limit of fromCharCode.
  for (let start = 0; start < bytes.length; start += chunkBytes) {
    parts.push(String.fromCharCode(...bytes.subarray(start, start + chunkBytes)));
  }
  return btoa(parts.join(""));
}

// The UTF-8 text of standard base64, or null when the input is not base64. Bytes that are
// not UTF-8 read as replacement characters.
export function base64ToText(encoded: string): string | null {
  let binary: string;
  try {
    binary = atob(encoded);
  } catch {
    return null;
  }
  return new TextDecoder().decode(Uint8Array.from(binary, (char) => char.charCodeAt(0)));
}

// base64url with or without padding, as JSON web tokens use it.
export function base64UrlToText(encoded: string): string | null {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(encoded)) return null;
  const standard = encoded.replace(/=+$/, "").replace(/-/g, "+").replace(/_/g, "/");
  if (standard.length % 4 === 1) return null;
  return base64ToText(standard + "=".repeat((4 - (standard.length % 4)) % 4));
}
