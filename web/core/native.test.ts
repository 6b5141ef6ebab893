import { native } from "../test/desktop";
import { afterEach, describe, expect, it, vi } from "vitest";
import { answerRequest, failWith } from "../test/fakeNative";
import { call } from "./bridge";

afterEach(() => {
  native.reset();
  vi.unstubAllGlobals();
});

// A load's answer as large documents make it: long texts with escapes, quotes, line breaks and
// characters outside ASCII, next to short and empty ones.
const documents: Record<string, string> = {
  "qorvex.native.tasks.v1": JSON.stringify(
    Array.from({ length: 200 }, (_, i) => ({ id: `t${i}`, title: `Aufgabe "${i}" – ✓ 😀\n\\` })),
  ),
  "qorvex.native.settings.v1": "{}",
  "qorvex.native.empty": "",
};

describe("answers behind a ticket", () => {
  it("resolves to the same value as an answer over the channel, reading the ticket once", async () => {
    native.answer("kv_load_all", documents);
    const overChannel = await call("kv_load_all", {});
    native.answerBehindTickets(1000);
    vi.stubGlobal("XMLHttpRequest", answerRequest(native));
    const behindTicket = await call("kv_load_all", {});
    expect(native.ticketsMade).toBe(1);
    expect(native.heldAnswers.size).toBe(0);
    expect(behindTicket).toEqual(overChannel);
    expect(behindTicket).toEqual(documents);
  });

  it("keeps small answers and errors on the channel", async () => {
    native.answerBehindTickets(1000).answer("os_info", { platform: "windows" });
    native.answer("vault_read", failWith(`SECRET_CORRUPT: ${"x".repeat(2000)}`));
    vi.stubGlobal("XMLHttpRequest", answerRequest(native));
    expect(await call("os_info")).toEqual({ platform: "windows" });
    await expect(call("vault_read", { name: "a" })).rejects.toBe(`SECRET_CORRUPT: ${"x".repeat(2000)}`);
    expect(native.ticketsMade).toBe(0);
  });

  it.each([
    ["the program no longer holds the answer", 200, true],
    ["the program refuses the read", 403, false],
  ])("rejects with a clear error when %s", async (_case, status, lost) => {
    native.answerBehindTickets(1000).answer("kv_load_all", documents);
    const reader = answerRequest(native, status);
    vi.stubGlobal(
      "XMLHttpRequest",
      lost
        ? class extends reader {
            override send(): void {
              native.heldAnswers.clear();
              super.send();
            }
          }
        : reader,
    );
    await expect(call("kv_load_all", {})).rejects.toBe(
      "COMMAND_FAILED: the answer of kv_load_all could not be read from the program",
    );
    expect(native.ticketsMade).toBe(1);
  });
});
