// A support store over a fake vault and a scripted support service, for the store's tests.
// Vault writes can be held and then let through in any order, to show what lands last.
import { vi } from "vitest";
import type { HttpResponse } from "../core/commands";
import { asCall } from "../test/fakeCall";
import { bytesToBase64 } from "../shared/base64";
import { createSupportStore } from "./supportStore";
import type { SupportRequestOptions } from "./supportRequests";
import { newTicket, OUTBOX_ITEM, type ReceiptEvent, type SupportOutbox, type SupportTicket } from "./supportOutbox";
import { SUPPORT_KEY_ACCOUNT } from "./supportState";

export interface HeldWrite {
  name: string;
  text: string;
  release(): void;
  fail(error: string): void;
}

// An answer, a failure without answer, or an answer the test hands over later.
export type Reply = Partial<HttpResponse> | Error | Promise<Partial<HttpResponse>>;

export function supportHarness(setup: { outbox?: string; key?: Uint8Array | null; online?: boolean } = {}) {
  const vault = new Map<string, string>();
  const secrets = new Map<string, string>();
  if (setup.outbox !== undefined) vault.set(OUTBOX_ITEM, setup.outbox);
  if (setup.key !== null) secrets.set(SUPPORT_KEY_ACCOUNT, bytesToBase64(setup.key ?? new Uint8Array(32).fill(7)));
  const held: HeldWrite[] = [];
  const failures: { vaultRead?: string; vaultWrite?: string } = {};
  let holdWrites = false;
  const logs: [string, unknown][] = [];
  const requests: [string, SupportRequestOptions][] = [];
  const replies: Reply[] = [];
  let online = setup.online ?? true;
  let networkListener: ((online: boolean) => void) | null = null;
  let uuid = 0;

  const call = asCall(async (command, args = {}) => {
    const a = args as Record<string, string>;
    switch (command) {
      case "vault_read":
        if (failures.vaultRead) throw failures.vaultRead;
        return vault.get(a.name) ?? null;
      case "vault_write":
        if (failures.vaultWrite) throw failures.vaultWrite;
        if (!holdWrites) {
          vault.set(a.name, a.text);
          return null;
        }
        return new Promise((resolve, reject) => {
          held.push({
            name: a.name,
            text: a.text,
            release: () => {
              vault.set(a.name, a.text);
              resolve(null);
            },
            fail: (error) => reject(error),
          });
        });
      case "secret_get":
        return secrets.get(a.account) ?? null;
      case "secret_set":
        secrets.set(a.account, a.value);
        return null;
      default:
        throw `unknown command ${command}`;
    }
  });

  const transport = vi.fn(async (path: string, options: SupportRequestOptions): Promise<HttpResponse> => {
    requests.push([path, options]);
    const reply = await (replies.shift() ?? { status: 500 });
    if (reply instanceof Error) throw reply;
    return { status: 200, headers: {}, body: "", ...reply };
  });

  const service = createSupportStore({
    call,
    transport,
    log: (event, data) => logs.push([event, data]),
    now: () => Date.now(),
    sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
    osInfo: async () => ({
      platform: "windows",
      name: "Windows 11 Pro 23H2 (build 22631)",
      build: 22631,
      windows11: true,
      hostname: "pc",
      arch: "x86_64",
      material: true,
    }),
    online: () => online,
    watchNetwork: (listener) => {
      networkListener = listener;
      return () => (networkListener = null);
    },
    randomUUID: () => `00000000-0000-4000-8000-${String(++uuid).padStart(12, "0")}`,
    randomBytes: (count) => new Uint8Array(count).fill(9),
    appVersion: "1.1.4",
    appBuild: "114",
  });

  return {
    service,
    vault,
    secrets,
    held,
    failures,
    logs,
    requests,
    replies,
    holdWrites: (on: boolean) => (holdWrites = on),
    setOnline(value: boolean) {
      online = value;
      networkListener?.(value);
    },
    stored(): SupportOutbox & { schema: number } {
      return JSON.parse(vault.get(OUTBOX_ITEM) ?? "null") as SupportOutbox & { schema: number };
    },
    // Lets every held write through, the newest first, until none is held.
    async releaseNewestFirst() {
      for (let round = 0; round < 20; round++) {
        await vi.advanceTimersByTimeAsync(0);
        if (held.length === 0) return;
        for (const write of held.splice(0).reverse()) write.release();
      }
    },
  };
}

export function receiptFor(id: string, version = 1, status = "NEW") {
  return { id, version, status, events: [] as ReceiptEvent[] };
}

// A stored ticket, queued and never tried unless the fields say otherwise.
export function ticketFixture(fields: Partial<SupportTicket> = {}): SupportTicket {
  const content = { id: "ticket-0001-aaaa", category: "HELP", message: "Savol", image: null, appVersion: null, osVersion: null, createdAt: 1 } as const;
  return { ...newTicket(content), ...fields };
}
