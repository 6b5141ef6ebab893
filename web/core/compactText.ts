// The engine keeps a string at two bytes a character when it was made from one kept so (the
// texts the program hands over arrive so, and everything read from them follows), even when
// every character would fit in one byte; the JSON of records read from them is kept so too. A
// copy made from the character codes takes one byte a character when they all fit: half the
// memory for the long-lived texts of a year of tasks.
const LATIN1 = /^[\u0000-\u00ff]*$/;
const CHUNK = 8192;
const codes = new Uint16Array(CHUNK);

export function compactText(text: string): string {
  if (!LATIN1.test(text)) return text;
  let out = "";
  for (let at = 0; at < text.length; at += CHUNK) {
    const end = Math.min(text.length, at + CHUNK);
    for (let i = at; i < end; i += 1) codes[i - at] = text.charCodeAt(i);
    out += String.fromCharCode(...codes.subarray(0, end - at));
  }
  return out;
}
