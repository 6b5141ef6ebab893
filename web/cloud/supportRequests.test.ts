import { describe, expect, it, vi } from "vitest";
import type { HttpResponse } from "../core/commands";
import {
  isRetryableSupportFailure,
  supportApi,
  supportFailureCode,
  supportRetryWaitSeconds,
  SupportAnswerError,
  SupportError,
  type SupportRequestOptions,
} from "./supportRequests";
import { ticketFixture } from "./testSupport";

const ticket = () => ticketFixture({ id: "3f1c2d4e-aaaa-4bbb-8ccc-000000000001", category: "BUG", attempts: 1 });

function answering(response: Partial<HttpResponse>) {
  const calls: [string, SupportRequestOptions][] = [];
  const transport = vi.fn(async (path: string, options: SupportRequestOptions) => {
    calls.push([path, options]);
    return { status: 200, headers: {}, body: "", ...response };
  });
  const api = supportApi({ transport, key: "k".repeat(64), randomUUID: () => "0000-uuid" });
  return { api, calls };
}

async function failureOf(response: Partial<HttpResponse>): Promise<unknown> {
  const { api } = answering(response);
  return api.upload(ticket()).then(
    () => null,
    (error: unknown) => error,
  );
}

describe("support failures", () => {
  it.each([
    [{ status: 400, body: '{"error":{"code":"MESSAGE_EMPTY"}}' }, 400, "MESSAGE_EMPTY", null, false],
    [{ status: 404, body: "<html>not found</html>" }, 404, "HTTP_404", null, false],
    [{ status: 408 }, 408, "HTTP_408", null, true],
    [{ status: 425 }, 425, "HTTP_425", null, true],
    [{ status: 429, headers: { "retry-after": "120" } }, 429, "HTTP_429", 120, true],
    [{ status: 500, headers: { "retry-after": "soon" } }, 500, "HTTP_500", null, true],
    [{ status: 503, headers: { "retry-after": "" } }, 503, "HTTP_503", null, true],
    [{ status: 409, body: '{"error":{"code":""}}' }, 409, "HTTP_409", null, false],
  ])("%j fails with status %i, code %s, retry-after %s, retryable %s", async (response, status, code, retryAfter, retryable) => {
    const failure = await failureOf(response);
    expect(failure).toBeInstanceOf(SupportError);
    expect(failure).toMatchObject({ status, code, retryAfter });
    expect(isRetryableSupportFailure(failure)).toBe(retryable);
  });

  it("treats a failure without an HTTP answer as a retryable network failure", () => {
    const offline = Object.assign(new Error("NETWORK: connect"), { kind: "unavailable", code: "NETWORK" });
    expect(isRetryableSupportFailure(offline)).toBe(true);
    expect(supportFailureCode(offline)).toBe("NETWORK");
    expect(supportFailureCode(new SupportAnswerError("bad"))).toBe("NETWORK");
  });

  it.each([
    ["network failure, attempt 1", new Error("x"), 1, 30],
    ["network failure, attempt 2", new Error("x"), 2, 60],
    ["network failure, attempt 7", new Error("x"), 7, 1920],
    ["network failure, attempt 8", new Error("x"), 8, 3600],
    ["network failure, attempt 20", new Error("x"), 20, 3600],
    ["HTTP 400 without a header", new SupportError(400, "HTTP_400", null), 1, 30],
    ["429 asking for 120 s", new SupportError(429, "HTTP_429", 120), 1, 120],
    ["503 asking for 5 s", new SupportError(503, "HTTP_503", 5), 3, 15],
    ["503 asking for two days", new SupportError(503, "HTTP_503", 172800), 1, 86400],
    ["rate limit asking for 10 s", new SupportError(429, "SUPPORT_RATE_LIMIT", 10), 1, 86400],
    ["rate limit without a header", new SupportError(429, "SUPPORT_RATE_LIMIT", null), 1, 86400],
  ])("%s waits %i s", (_name, failure, attempts, seconds) => {
    expect(supportRetryWaitSeconds(failure, attempts)).toBe(seconds);
  });
});

describe("support calls", () => {
  const receipt = { id: ticket().id, version: 1, status: "NEW", events: [] };

  it("uploads a multipart form with the support headers and gives the receipt", async () => {
    const { api, calls } = answering({ body: JSON.stringify(receipt) });
    await expect(api.upload(ticket())).resolves.toEqual(receipt);
    const [path, options] = calls[0];
    expect(path).toBe("support/tickets");
    expect(options).toMatchObject({
      method: "POST",
      timeoutMs: 45000,
      headers: {
        "X-Support-Key": "k".repeat(64),
        "Cache-Control": "no-cache",
        "User-Agent": "Qorvex/Windows Support",
        "Content-Type": "multipart/form-data; boundary=Qorvex-0000-uuid",
      },
    });
    expect(options.body).toBeUndefined();
    expect(atob(options.bodyBase64!)).toContain("--Qorvex-0000-uuid--\r\n");
  });

  it.each([
    ["another ticket's receipt", JSON.stringify({ ...receipt, id: "other" })],
    ["a receipt without id", JSON.stringify({ version: 1 })],
    ["text that is not JSON", "ok"],
  ])("refuses %s as an answer", async (_name, body) => {
    const { api } = answering({ body });
    await expect(api.upload(ticket())).rejects.toBeInstanceOf(SupportAnswerError);
  });

  it("asks the status of several tickets as JSON and deletes one by its id", async () => {
    const { api, calls } = answering({ body: JSON.stringify([receipt, { bogus: true }]) });
    await expect(api.status(["a", "b"])).resolves.toEqual([receipt]);
    expect(calls[0][0]).toBe("support/tickets/status");
    expect(calls[0][1]).toMatchObject({ method: "POST", body: { ids: ["a", "b"] }, headers: { "Content-Type": "application/json" } });

    await api.remove("3f1c2d4e-aaaa");
    expect(calls[1][0]).toBe("support/tickets/3f1c2d4e-aaaa");
    expect(calls[1][1].method).toBe("DELETE");
    expect(calls[1][1].headers["Content-Type"]).toBeUndefined();
  });
});
