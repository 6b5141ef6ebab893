// The support service's three calls and the rules that decide when a failed delivery is
// tried again. Every call names the installation by its support key.
import { userAgent } from "./cloudRequest";
import type { HttpResponse } from "../core/commands";
import { isRecord } from "../shared/storedValue";
import { supportMultipartBody } from "./supportMultipart";
import { readReceipt, type SupportReceipt, type SupportTicket } from "./supportOutbox";
import { errorCodes } from "../core/errorCodes";

export const SUPPORT_TIMEOUT_MS = 45000;
export const RATE_LIMIT_CODE = "SUPPORT_RATE_LIMIT";
// Used for every failure that got no HTTP answer.
export const NETWORK_CODE = errorCodes.network;

const minWaitSeconds = 15;
const maxWaitSeconds = 86400;
const maxBackoffSeconds = 3600;

export interface SupportRequestOptions {
  method: string;
  headers: Record<string, string>;
  body?: unknown;
  bodyBase64?: string;
  timeoutMs: number;
}

// Sends one call and gives the answer whatever its status; fails only without an answer.
export type SupportTransport = (path: string, options: SupportRequestOptions) => Promise<HttpResponse>;

// The service answered with a status outside 200..299.
export class SupportError extends Error {
  override readonly name = "SupportError";

  constructor(
    readonly status: number,
    readonly code: string,
    // Seconds, from the "retry-after" header.
    readonly retryAfter: number | null,
  ) {
    super(code);
  }
}

// The answer arrived but does not hold what the call needs; treated like no answer.
export class SupportAnswerError extends Error {
  override readonly name = "SupportAnswerError";
}

function retryAfterSeconds(header: string | undefined): number | null {
  if (header === undefined || header.trim() === "") return null;
  const seconds = Number(header);
  return Number.isFinite(seconds) ? seconds : null;
}

function errorCodeOf(body: string): string | null {
  try {
    const parsed: unknown = JSON.parse(body);
    if (isRecord(parsed) && isRecord(parsed.error) && typeof parsed.error.code === "string" && parsed.error.code !== "") {
      return parsed.error.code;
    }
  } catch {
    // not JSON: the status names the failure
  }
  return null;
}

function jsonOf(response: HttpResponse): unknown {
  try {
    return JSON.parse(response.body);
  } catch {
    throw new SupportAnswerError("invalid JSON answer");
  }
}

export function isRetryableSupportFailure(failure: unknown): boolean {
  if (!(failure instanceof SupportError)) return true;
  const { status } = failure;
  return status === 408 || status === 425 || status === 429 || status >= 500;
}

export function supportFailureCode(failure: unknown): string {
  return failure instanceof SupportError ? failure.code : NETWORK_CODE;
}

// Seconds until the next attempt after a failed one; `attempts` counts the failed one.
export function supportRetryWaitSeconds(failure: unknown, attempts: number): number {
  let wait: number;
  if (supportFailureCode(failure) === RATE_LIMIT_CODE) wait = maxWaitSeconds;
  else if (failure instanceof SupportError && failure.retryAfter !== null) wait = failure.retryAfter;
  else wait = Math.min(15 * 2 ** Math.min(Math.max(attempts, 0), 8), maxBackoffSeconds);
  return Math.min(Math.max(wait, minWaitSeconds), maxWaitSeconds);
}

export interface SupportApi {
  upload(ticket: SupportTicket): Promise<SupportReceipt>;
  status(ids: string[]): Promise<SupportReceipt[]>;
  remove(id: string): Promise<void>;
}

export interface SupportApiOptions {
  transport: SupportTransport;
  key: string;
  randomUUID(): string;
}

export function supportApi({ transport, key, randomUUID }: SupportApiOptions): SupportApi {
  const send = async (path: string, method: string, body: { json?: unknown; multipart?: ReturnType<typeof supportMultipartBody> }) => {
    const headers: Record<string, string> = {
      "X-Support-Key": key,
      "Cache-Control": "no-cache",
      "User-Agent": `${userAgent} Support`,
    };
    const options: SupportRequestOptions = { method, headers, timeoutMs: SUPPORT_TIMEOUT_MS };
    if (body.multipart) {
      headers["Content-Type"] = body.multipart.contentType;
      options.bodyBase64 = body.multipart.bodyBase64;
    } else if (body.json !== undefined) {
      headers["Content-Type"] = "application/json";
      options.body = body.json;
    }
    const response = await transport(path, options);
    if (response.status < 200 || response.status > 299) {
      throw new SupportError(
        response.status,
        errorCodeOf(response.body) ?? `HTTP_${response.status}`,
        retryAfterSeconds(response.headers["retry-after"]),
      );
    }
    return response;
  };

  return {
    async upload(ticket) {
      const multipart = supportMultipartBody(ticket, `Qorvex-${randomUUID()}`);
      const receipt = readReceipt(jsonOf(await send("support/tickets", "POST", { multipart })));
      if (receipt === null || receipt.id !== ticket.id) throw new SupportAnswerError("receipt of another ticket");
      return receipt;
    },
    async status(ids) {
      const answer = jsonOf(await send("support/tickets/status", "POST", { json: { ids } }));
      if (!Array.isArray(answer)) throw new SupportAnswerError("status answer is not a list");
      return answer.map(readReceipt).filter((receipt): receipt is SupportReceipt => receipt !== null);
    },
    async remove(id) {
      await send(`support/tickets/${encodeURIComponent(id)}`, "DELETE", {});
    },
  };
}
