// The HTTPS proxy and the digest command of the browser preview, through the browser's own
// fetch and crypto. Cross-origin rules of the browser apply, so a cloud service that does
// not allow the preview's origin answers with a network error here.
import type { CommandArgs } from "../bridge";
import { errorCodes } from "../errorCodes";
import { textDigest } from "../textDigest";

const defaultTimeoutMs = 20000;

function clampTimeout(value: unknown): number {
  if (typeof value !== "number") return defaultTimeoutMs;
  return Math.min(120000, Math.max(1000, value));
}

function base64Bytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export async function httpRequest(args: CommandArgs): Promise<unknown> {
  const request = args.request as Record<string, unknown> | undefined;
  if (typeof request !== "object" || request === null) {
    throw "command http_request missing required key request";
  }
  let url: URL;
  try {
    url = new URL(String(request.url));
  } catch {
    throw errorCodes.invalidUrl;
  }
  if (url.protocol !== "https:") throw errorCodes.insecureUrl;
  const method = String(request.method ?? "").toUpperCase();
  if (!/^[A-Z0-9!#$%&'*+.^_`|~-]+$/.test(method)) throw errorCodes.invalidMethod;
  const headers = new Headers();
  for (const pair of (request.headers as unknown[] | undefined) ?? []) {
    const [name, value] = pair as [string, string];
    try {
      headers.set(name, value);
    } catch {
      throw errorCodes.invalidHeader;
    }
  }
  let body: BodyInit | undefined;
  if (typeof request.body === "string") body = request.body;
  else if (typeof request.bodyBase64 === "string") {
    try {
      body = base64Bytes(request.bodyBase64);
    } catch {
      throw errorCodes.invalidBody;
    }
  }
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), clampTimeout(request.timeoutMs));
  try {
    const response = await fetch(url, { method, headers, body, signal: abort.signal });
    const text = await response.text();
    const responseHeaders: Record<string, string> = {};
    response.headers.forEach((value, name) => {
      responseHeaders[name.toLowerCase()] = value;
    });
    return { status: response.status, headers: responseHeaders, body: text };
  } catch (error) {
    if (abort.signal.aborted) throw `${errorCodes.network}: timeout`;
    throw `${errorCodes.network}: ${error instanceof Error ? error.message : String(error)}`;
  } finally {
    clearTimeout(timer);
  }
}

export function sha256Hex(args: CommandArgs): Promise<string> {
  return textDigest(typeof args.text === "string" ? args.text : "");
}
