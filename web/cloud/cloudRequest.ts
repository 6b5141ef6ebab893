// Every call to the cloud API goes through here: the address, the query, the body, the user
// agent and the bearer header are put together in one place, and every failure leaves as a
// `CloudError`. Device-proof headers are the callers' (deviceProof.ts).
import { call, cloudBaseUrl, errorCode, errorText, productToken, type CallCommand } from "../core/bridge";
import type { HttpResponse } from "../core/commands";
import { CloudError } from "../shared/cloudError";

export const userAgent = productToken;
const defaultTimeoutMs = 15000;
// A refusal that carries no cloud code has no text of the cloud's own either: its message is
// the text key, so it is shown in the person's language, never as if the cloud had said it.
const refusedMessage = "cloud.rejected";

// Where calls go: tests hand in a fake command runner and their own address.
export interface CloudTransport {
  call: CallCommand;
  baseUrl: string;
}

export const programTransport: CloudTransport = { call, baseUrl: cloudBaseUrl };

export interface CloudRequestOptions {
  query?: Readonly<Record<string, string | undefined>>;
  headers?: Readonly<Record<string, string>>;
  // Any JSON value, sent as its JSON text.
  body?: unknown;
  bodyBase64?: string;
  bearer?: string;
  method?: string;
  timeoutMs?: number;
}

function requestUrl(baseUrl: string, path: string, query: CloudRequestOptions["query"]): string {
  const url = new URL(`${baseUrl}/${path.replace(/^\//, "")}`);
  for (const [name, value] of Object.entries(query ?? {})) {
    if (value !== undefined) url.searchParams.set(name, value);
  }
  return url.toString();
}

// Header names compare without regard to case, so a caller's "user-agent" replaces ours.
function requestHeaders(options: CloudRequestOptions): [string, string][] {
  const headers = new Map<string, [string, string]>();
  const put = (name: string, value: string) => headers.set(name.toLowerCase(), [name, value]);
  put("User-Agent", userAgent);
  for (const [name, value] of Object.entries(options.headers ?? {})) put(name, value);
  if (options.body !== undefined && !headers.has("content-type")) put("Content-Type", "application/json");
  if (options.bearer !== undefined) put("Authorization", `Bearer ${options.bearer}`);
  return [...headers.values()];
}

// One call; the answer comes back whatever its status. Only a call that got no answer fails.
export async function cloudRequest(
  path: string,
  options: CloudRequestOptions = {},
  transport: CloudTransport = programTransport,
): Promise<HttpResponse> {
  const hasBody = options.body !== undefined || options.bodyBase64 !== undefined;
  const url = requestUrl(transport.baseUrl, path, options.query);
  try {
    return await transport.call("http_request", {
      request: {
        method: options.method ?? (hasBody ? "POST" : "GET"),
        url,
        headers: requestHeaders(options),
        body: options.body !== undefined ? JSON.stringify(options.body) : undefined,
        bodyBase64: options.bodyBase64,
        timeoutMs: options.timeoutMs ?? defaultTimeoutMs,
      },
    });
  } catch (error) {
    throw new CloudError("unavailable", errorCode(error), errorText(error));
  }
}

function parseJson(text: string): { value: unknown } | null {
  try {
    return { value: JSON.parse(text) as unknown };
  } catch {
    return null;
  }
}

function refusal(response: HttpResponse): CloudError {
  const parsed = parseJson(response.body)?.value;
  const error = typeof parsed === "object" && parsed !== null ? (parsed as { error?: unknown }).error : undefined;
  const fields = typeof error === "object" && error !== null ? (error as { code?: unknown; message?: unknown }) : {};
  if (typeof fields.code === "string" && fields.code !== "") {
    const message = typeof fields.message === "string" && fields.message !== "" ? fields.message : undefined;
    return new CloudError("rejected", fields.code, message, response.status);
  }
  return new CloudError("rejected", `HTTP_${response.status}`, refusedMessage, response.status);
}

// The parsed JSON answer of a call that succeeded (2xx); anything else is a `CloudError`.
export async function cloudJson(
  path: string,
  options: CloudRequestOptions = {},
  transport: CloudTransport = programTransport,
): Promise<unknown> {
  const response = await cloudRequest(path, options, transport);
  if (response.status < 200 || response.status > 299) throw refusal(response);
  const parsed = parseJson(response.body);
  if (!parsed) throw new CloudError("invalidResponse");
  return parsed.value;
}

// The answer as an object of members, or `invalidResponse`.
export function answerObject(answer: unknown): Record<string, unknown> {
  if (typeof answer !== "object" || answer === null || Array.isArray(answer)) throw new CloudError("invalidResponse");
  return answer as Record<string, unknown>;
}
