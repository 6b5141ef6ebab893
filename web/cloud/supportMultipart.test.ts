import { describe, expect, it } from "vitest";
import { base64ToBytes, bytesToBase64 } from "../shared/base64";
import { supportMultipartBody, type MultipartTicket } from "./supportMultipart";

const boundary = "Qorvex-3f1c2d4e-0000-4000-8000-00000000abcd";
// JPEG markers around bytes that look like line ends and a boundary, which must pass unchanged.
const jpeg = Uint8Array.from([0xff, 0xd8, 0x0d, 0x0a, 0x2d, 0x2d, 0x00, 0x80, 0xff, 0xd9]);

function bodyBytes(ticket: MultipartTicket): Uint8Array {
  const { bodyBase64, contentType } = supportMultipartBody(ticket, boundary);
  expect(contentType).toBe(`multipart/form-data; boundary=${boundary}`);
  return base64ToBytes(bodyBase64)!;
}

const utf8 = (text: string) => new TextEncoder().encode(text);

describe("support upload body", () => {
  it("holds every field, then the screenshot, byte for byte", () => {
    const bytes = bodyBytes({
      id: "3f1c2d4e-aaaa-4bbb-8ccc-000000000001",
      category: "BUG",
      message: "Ekran qotib qoldi — дисплей",
      appVersion: "1.1.4 (114) Windows",
      osVersion: "Debian GNU/Linux 12",
      image: bytesToBase64(jpeg),
    });
    const head =
      `--${boundary}\r\nContent-Disposition: form-data; name="id"\r\n\r\n3f1c2d4e-aaaa-4bbb-8ccc-000000000001\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="category"\r\n\r\nBUG\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="message"\r\n\r\nEkran qotib qoldi — дисплей\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="appVersion"\r\n\r\n1.1.4 (114) Windows\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="osVersion"\r\n\r\nDebian GNU/Linux 12\r\n` +
      `--${boundary}\r\nContent-Disposition: form-data; name="image"; filename="screenshot.jpg"\r\n` +
      `Content-Type: image/jpeg\r\n\r\n`;
    const tail = `\r\n--${boundary}--\r\n`;
    const expected = new Uint8Array([...utf8(head), ...jpeg, ...utf8(tail)]);
    expect(Array.from(bytes)).toEqual(Array.from(expected));
  });

  it("has exactly the parts id, category and message without diagnostics and image", () => {
    const bytes = bodyBytes({ id: "t-1", category: "IDEA", message: "Tun rejimi", appVersion: null, osVersion: null, image: null });
    const text = new TextDecoder().decode(bytes);
    expect(text).toBe(
      `--${boundary}\r\nContent-Disposition: form-data; name="id"\r\n\r\nt-1\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="category"\r\n\r\nIDEA\r\n` +
        `--${boundary}\r\nContent-Disposition: form-data; name="message"\r\n\r\nTun rejimi\r\n` +
        `--${boundary}--\r\n`,
    );
  });

  it("keeps an empty message as an empty part", () => {
    const text = new TextDecoder().decode(
      bodyBytes({ id: "t-2", category: "HELP", message: "", appVersion: null, osVersion: "Windows", image: null }),
    );
    expect(text).toContain(`name="message"\r\n\r\n\r\n--${boundary}\r\nContent-Disposition: form-data; name="osVersion"`);
  });
});
