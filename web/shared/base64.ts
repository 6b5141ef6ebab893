// Text in and out of standard base64 (UTF-8 bytes), and the URL alphabet's decoding.

const chunkBytes = 0x8000;

export function textToBase64(text: string): string {
  return bytesToBase64(new TextEncoder().encode(text));
}

export function bytesToBase64(bytes: Uint8Array): string {
  const parts: string[] = [];
  // In slices, so that a long text never exceeds the argument limit of fromCharCode.
  for (let start = 0; start < bytes.length; start += chunkBytes) {
    parts.push(String.fromCharCode(...bytes.subarray(start, start + chunkBytes)));
  }
  return btoa(parts.join(""));
}

// The bytes of standard base64, or null when the input is not base64.
export function base64ToBytes(encoded: string): Uint8Array | null {
  try {
    return Uint8Array.from(atob(encoded), (char) => char.charCodeAt(0));
  } catch {
    return null;
  }
}

// The UTF-8 text of standard base64, or null when the input is not base64. Bytes that are
// not UTF-8 read as replacement characters.
export function base64ToText(encoded: string): string | null {
  const bytes = base64ToBytes(encoded);
  return bytes === null ? null : new TextDecoder().decode(bytes);
}

// base64url with or without padding, as JSON web tokens use it.
export function base64UrlToText(encoded: string): string | null {
  if (!/^[A-Za-z0-9_-]*={0,2}$/.test(encoded)) return null;
  const standard = encoded.replace(/=+$/, "").replace(/-/g, "+").replace(/_/g, "/");
  if (standard.length % 4 === 1) return null;
  return base64ToText(standard + "=".repeat((4 - (standard.length % 4)) % 4));
}
