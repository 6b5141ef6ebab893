// The upload body of a support ticket: a multipart form with the ticket's text fields and,
// when attached, the screenshot. Lines end in CR LF; texts are UTF-8.
import { bytesToBase64, base64ToBytes } from "../shared/base64";

export interface MultipartTicket {
  id: string;
  category: string;
  message: string;
  appVersion: string | null;
  osVersion: string | null;
  // Standard base64 of the JPEG.
  image: string | null;
}

export interface MultipartBody {
  contentType: string;
  bodyBase64: string;
}

const lineEnd = "\r\n";

export function supportMultipartBody(ticket: MultipartTicket, boundary: string): MultipartBody {
  const encoder = new TextEncoder();
  const chunks: Uint8Array[] = [];
  const text = (value: string) => chunks.push(encoder.encode(value));
  const fields: [string, string | null][] = [
    ["id", ticket.id],
    ["category", ticket.category],
    ["message", ticket.message],
    ["appVersion", ticket.appVersion],
    ["osVersion", ticket.osVersion],
  ];
  for (const [name, value] of fields) {
    if (value === null) continue;
    text(`--${boundary}${lineEnd}Content-Disposition: form-data; name="${name}"${lineEnd}${lineEnd}${value}${lineEnd}`);
  }
  const image = ticket.image === null ? null : base64ToBytes(ticket.image);
  if (image !== null) {
    text(`--${boundary}${lineEnd}Content-Disposition: form-data; name="image"; filename="screenshot.jpg"${lineEnd}`);
    text(`Content-Type: image/jpeg${lineEnd}${lineEnd}`);
    chunks.push(image);
    text(lineEnd);
  }
  text(`--${boundary}--${lineEnd}`);

  const body = new Uint8Array(chunks.reduce((total, chunk) => total + chunk.length, 0));
  let at = 0;
  for (const chunk of chunks) {
    body.set(chunk, at);
    at += chunk.length;
  }
  return { contentType: `multipart/form-data; boundary=${boundary}`, bodyBase64: bytesToBase64(body) };
}
