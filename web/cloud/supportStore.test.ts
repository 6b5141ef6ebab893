import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { canSend, unreadCount } from "./supportState";
import { emptyDraft, SET_ASIDE_ITEM, type SupportTicket } from "./supportOutbox";
import { receiptFor, supportHarness, ticketFixture, type Reply } from "./testSupport";
import { vi } from "vitest";
import type { HttpResponse } from "../core/commands";
import { deferred } from "../test/deferred";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-03-01T10:00:00Z"));
});

afterEach(() => {
  vi.useRealTimers();
});

function outboxWith(tickets: SupportTicket[]): string {
  return JSON.stringify({ schema: 1, draft: emptyDraft(), tickets });
}

async function loaded(setup: Parameters<typeof supportHarness>[0] = {}, replies: Reply[] = []) {
  const harness = supportHarness(setup);
  harness.replies.push(...replies);
  harness.service.start();
  await vi.advanceTimersByTimeAsync(0);
  return harness;
}

async function typeAndSend(harness: ReturnType<typeof supportHarness>, message: string) {
  harness.service.updateDraft({ message });
  const queued = await harness.service.submit();
  await vi.advanceTimersByTimeAsync(0);
  return queued;
}

describe("support outbox saves", () => {
  it("a slow draft save never drops a ticket queued after it", async () => {
    const harness = await loaded({ online: false });
    harness.holdWrites(true);
    harness.service.updateDraft({ message: "Birinchi qoralama" });
    await vi.advanceTimersByTimeAsync(450);
    expect(harness.held).toHaveLength(1);

    harness.service.updateDraft({ message: "Qurilma ulanmayapti" });
    const submitted = harness.service.submit();
    await harness.releaseNewestFirst();
    await expect(submitted).resolves.toBe(true);

    const stored = harness.stored();
    expect(stored.tickets.map((ticket) => ticket.message)).toEqual(["Qurilma ulanmayapti"]);
    expect(stored.draft.message).toBe("");
  });

  it("a draft save in flight never brings back an old delivery state", async () => {
    const id = "ticket-0001-aaaa";
    const harness = await loaded({ outbox: outboxWith([ticketFixture({ id })]), online: false });
    const answer = deferred<Partial<HttpResponse>>();
    harness.replies.push(answer.promise);
    harness.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(harness.requests).toHaveLength(1);

    // The draft is saved while the upload is in flight, and its write is slow.
    harness.holdWrites(true);
    harness.service.updateDraft({ message: "yozilmoqda" });
    await vi.advanceTimersByTimeAsync(450);
    expect(harness.held).toHaveLength(1);
    answer.resolve({ body: JSON.stringify(receiptFor(id)) });
    await harness.releaseNewestFirst();

    expect(harness.stored().tickets[0]).toMatchObject({ id, delivery: "sent", attempts: 1 });
    expect(harness.stored().draft.message).toBe("yozilmoqda");
    expect(harness.service.store.getState().tickets[0].delivery).toBe("sent");
  });

  it("tries a failed write three times, 200 ms and 800 ms apart, and keeps the tickets in the state", async () => {
    const harness = await loaded({ online: false });
    harness.failures.vaultWrite = "SECRET_WRITE_FAILED: disk full";
    const writes = () => harness.logs.filter(([event]) => event === "support.save-failed").length;
    harness.service.updateDraft({ message: "Salom" });
    const submitted = harness.service.submit();
    await vi.advanceTimersByTimeAsync(999);
    expect(harness.service.store.getState().errorKey).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await expect(submitted).resolves.toBe(true);
    expect(writes()).toBe(1);
    const state = harness.service.store.getState();
    expect(state.errorKey).toBe("storage");
    expect(state.tickets).toHaveLength(1);

    // The housekeeping saves again once the vault takes writes.
    harness.failures.vaultWrite = undefined;
    await vi.advanceTimersByTimeAsync(15000);
    expect(harness.stored().tickets).toHaveLength(1);
    expect(harness.service.store.getState().errorKey).toBeNull();
  });
});

describe("support submit", () => {
  it.each([
    ["blanks only", { message: "   \n" }, false],
    ["an image only", { message: " ", image: "/9j/2Q==" }, true],
    ["2000 letters", { message: "ж".repeat(2000) }, true],
    ["2001 letters", { message: "ж".repeat(2001) }, false],
    ["2000 emoji, counted as letters", { message: "😀".repeat(2000) }, true],
  ])("a draft of %s", (_name, draft, expected) => {
    expect(canSend({ storageBlocked: false, draft: { ...emptyDraft(), ...draft } })).toBe(expected);
  });

  it.each([
    ["9 tickets not yet sent", 9, 0, true],
    ["10 tickets not yet sent", 10, 0, false],
    ["99 sent tickets", 0, 99, true],
    ["100 sent tickets", 0, 100, false],
  ])("with %s", async (_name, unsent, sent, accepted) => {
    const tickets = [
      ...Array.from({ length: unsent }, (_, index) => ticketFixture({ id: `unsent-${index}`, delivery: "failed", attempts: 1 })),
      ...Array.from({ length: sent }, (_, index) => ticketFixture({ id: `sent-${index}`, delivery: "sent", receipt: receiptFor(`sent-${index}`) })),
    ];
    const harness = await loaded({ outbox: outboxWith(tickets), online: false });
    await expect(typeAndSend(harness, "Yana bir savol")).resolves.toBe(accepted);
    const state = harness.service.store.getState();
    expect(state.tickets).toHaveLength(unsent + sent + (accepted ? 1 : 0));
    expect(state.errorKey).toBe(accepted ? null : "full");
    expect(state.draft.message).toBe(accepted ? "" : "Yana bir savol");
  });

  it("queues offline and uploads when the page comes online", async () => {
    const harness = await loaded({ online: false });
    await typeAndSend(harness, "  Ekran qotdi  ");
    const [queued] = harness.stored().tickets;
    expect(queued).toMatchObject({
      message: "Ekran qotdi",
      delivery: "queued",
      attempts: 0,
      appVersion: "1.1.4 (114) Windows",
      osVersion: "Windows 11 Pro 23H2 (build 22631)",
    });
    expect(harness.service.store.getState().showsHistory).toBe(true);
    expect(harness.requests).toHaveLength(0);

    harness.replies.push({ body: JSON.stringify(receiptFor(queued.id)) });
    harness.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(harness.requests.map(([path]) => path)).toEqual(["support/tickets"]);
    expect(harness.stored().tickets[0]).toMatchObject({ delivery: "sent", attempts: 1, receipt: receiptFor(queued.id) });
    expect(harness.logs.map(([event]) => event)).toContain("support.sent");
  });

  it("leaves out the versions without diagnostics and drops the image once sent", async () => {
    const harness = await loaded({ online: false });
    harness.service.updateDraft({ diagnostics: false, image: "/9j/2Q==" });
    await typeAndSend(harness, "rasm");
    const [ticket] = harness.stored().tickets;
    expect(ticket).toMatchObject({ appVersion: null, osVersion: null, image: "/9j/2Q==", hasImage: true });

    harness.replies.push({ body: JSON.stringify(receiptFor(ticket.id)) });
    harness.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(harness.stored().tickets[0]).toMatchObject({ image: null, hasImage: true, delivery: "sent" });
  });
});

describe("support delivery failures", () => {
  const id = "ticket-0001-aaaa";

  it.each([
    ["HTTP 400 with a code", { status: 400, body: '{"error":{"code":"MESSAGE_EMPTY"}}' }, "failed", "MESSAGE_EMPTY", 30],
    ["HTTP 400 without a code", { status: 400 }, "failed", "HTTP_400", 30],
    ["429 with retry-after 120", { status: 429, headers: { "retry-after": "120" } }, "queued", "HTTP_429", 120],
    ["503 with retry-after 5", { status: 503, headers: { "retry-after": "5" } }, "queued", "HTTP_503", 15],
    ["the rate limit", { status: 429, headers: { "retry-after": "5" }, body: '{"error":{"code":"SUPPORT_RATE_LIMIT"}}' }, "queued", "SUPPORT_RATE_LIMIT", 86400],
    ["no answer", new Error("NETWORK: connect"), "queued", "NETWORK", 30],
    ["a receipt of another ticket", { body: JSON.stringify(receiptFor("someone-else")) }, "queued", "NETWORK", 30],
  ])("%s", async (_name, reply, delivery, code, seconds) => {
    const harness = await loaded({ outbox: outboxWith([ticketFixture({ id })]) }, [reply]);
    expect(harness.stored().tickets[0]).toMatchObject({
      delivery,
      failureCode: code,
      attempts: 1,
      nextAttempt: Date.now() + seconds * 1000,
    });
    expect(harness.service.store.getState().activeID).toBeNull();
  });

  it("retry makes a failed ticket due at once", async () => {
    const harness = await loaded({ outbox: outboxWith([ticketFixture({ id })]) }, [{ status: 400 }]);
    harness.replies.push({ body: JSON.stringify(receiptFor(id)) });
    await harness.service.retry(id);
    await vi.advanceTimersByTimeAsync(0);
    expect(harness.requests).toHaveLength(2);
    expect(harness.stored().tickets[0]).toMatchObject({ delivery: "sent", attempts: 2, failureCode: null });
  });

  it("remove drops a ticket never tried, and asks the service to delete a sent one until it confirms", async () => {
    const sent = ticketFixture({ id: "sent-1", delivery: "sent", attempts: 1, receipt: receiptFor("sent-1") });
    const fresh = ticketFixture({ id: "fresh-1" });
    const harness = await loaded({ outbox: outboxWith([fresh, sent]), online: false });
    await harness.service.remove("fresh-1");
    expect(harness.stored().tickets.map((ticket) => ticket.id)).toEqual(["sent-1"]);

    await harness.service.remove("sent-1");
    expect(harness.stored().tickets[0]).toMatchObject({ delivery: "deleting", nextAttempt: 0 });
    harness.replies.push({ status: 502 });
    harness.setOnline(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(harness.requests.at(-1)?.[1].method).toBe("DELETE");
    expect(harness.stored().tickets[0]).toMatchObject({ delivery: "deleting", failureCode: "HTTP_502" });

    // The housekeeping tries again once the wait has passed.
    harness.replies.push({ status: 204 });
    await vi.advanceTimersByTimeAsync(60000);
    expect(harness.stored().tickets).toEqual([]);
  });
});

describe("support status polling", () => {
  it("takes newer receipts, counts unread replies and marks them read", async () => {
    const sent = ticketFixture({ id: "sent-1", delivery: "sent", attempts: 1, receipt: receiptFor("sent-1") });
    const harness = await loaded({ outbox: outboxWith([sent, ticketFixture({ id: "queued-1", nextAttempt: Date.now() + 60000 })]) });
    const reply = {
      ...receiptFor("sent-1", 2, "IN_PROGRESS"),
      events: [{ id: "e1", createdAt: "2026-03-01T11:00:00Z", message: "Ko'rib chiqyapmiz", status: "IN_PROGRESS" }],
    };
    harness.replies.push({ body: JSON.stringify([reply, receiptFor("queued-1", 5)]) });
    await harness.service.refresh();
    expect(harness.requests[0][1].body).toEqual({ ids: ["sent-1"] });
    const state = harness.service.store.getState();
    expect(state.tickets[0].receipt).toEqual(reply);
    expect(state.tickets[1].receipt).toBeNull();
    expect(unreadCount(state)).toBe(1);
    expect(harness.stored().tickets[0].receipt).toEqual(reply);

    harness.service.markRead("sent-1");
    await vi.advanceTimersByTimeAsync(0);
    expect(unreadCount(harness.service.store.getState())).toBe(0);
    expect(harness.stored().tickets[0].readVersion).toBe(2);
  });
});

describe("support reload", () => {
  it("replaces a support key of 31 bytes and says so when an outbox existed", async () => {
    const harness = await loaded({ key: new Uint8Array(31).fill(1), outbox: outboxWith([]) });
    expect(atob(harness.secrets.get("support-identity-v1")!)).toHaveLength(32);
    expect(harness.logs.map(([event]) => event)).toContain("support.identity-replaced");
  });

  it.each([
    ["another schema", JSON.stringify({ schema: 2, tickets: [] }), "support.archive-unsupported"],
    ["text that does not parse", "{not json", "support.archive-unreadable"],
  ])("keeps an outbox of %s aside and starts empty", async (_name, text, event) => {
    const harness = await loaded({ outbox: text });
    expect(harness.logs.map(([name]) => name)).toContain(event);
    expect(harness.vault.get(SET_ASIDE_ITEM)).toBe(text);
    expect(harness.service.store.getState()).toMatchObject({ tickets: [], storageBlocked: false });
  });

  it("blocks storage when the vault cannot be read, and the next reload opens it again", async () => {
    const harness = supportHarness({ outbox: outboxWith([ticketFixture({})]) });
    harness.failures.vaultRead = "SECRET_UNPROTECT_FAILED: bad blob";
    await harness.service.reload();
    expect(harness.service.store.getState()).toMatchObject({ storageBlocked: true, errorKey: "vault" });
    harness.service.updateDraft({ message: "yozdim" });
    expect(canSend(harness.service.store.getState())).toBe(false);
    await expect(harness.service.flushDraft()).resolves.toBe(false);

    harness.failures.vaultRead = undefined;
    await harness.service.reload();
    const state = harness.service.store.getState();
    expect(state).toMatchObject({ storageBlocked: false, errorKey: null });
    expect(state.tickets).toHaveLength(1);
    // What was typed while the vault was closed is kept.
    expect(state.draft.message).toBe("yozdim");
  });
});
