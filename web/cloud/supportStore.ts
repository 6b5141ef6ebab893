// Support tickets: the draft the owner writes, the tickets waiting in the vault's outbox and
// their delivery. Tickets are stored before they are sent and a failure never drops one; the
// screen shows this store and holds no delivery logic of its own.
import { cutText } from "../core/diagnostics";
import { createStore } from "../shared/kit/store";
import { bytesToBase64, base64ToBytes } from "../shared/base64";
import { OutboxWriter } from "./outboxWriter";
import { runDelivery, pollStatus } from "./supportDelivery";
import { supportApi } from "./supportRequests";
import {
  canSend,
  DRAFT_SAVE_DELAY_MS,
  errorDetail,
  HOUSEKEEPING_MS,
  IDLE_POLL_MS,
  initialSupportState,
  shortId,
  SUPPORT_KEY_ACCOUNT,
  TICKET_LIMIT,
  UNSENT_LIMIT,
  type SupportContext,
  type SupportDeps,
  type SupportState,
  type TicketChange,
} from "./supportState";
import {
  emptyDraft,
  isDraftEmpty,
  newTicket,
  OUTBOX_ITEM,
  readOutbox,
  SET_ASIDE_ITEM,
  type SupportDraft,
  type SupportOutbox,
  type SupportTicket,
} from "./supportOutbox";

function hex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export function createSupportStore(deps: SupportDeps) {
  const store = createStore<SupportState>(() => initialSupportState(deps.online()));
  const get = () => store.getState();
  let supportKey: string | null = null;
  let unsaved = false;
  let started = false;
  let submitting = false;
  let draftTimer: ReturnType<typeof setTimeout> | null = null;
  const poll = { last: 0 };
  const delivery = { running: false };

  const writer = new OutboxWriter(
    {
      write: (text) => deps.call("vault_write", { name: OUTBOX_ITEM, text }),
      sleep: deps.sleep,
      onFailure: (error) => deps.log("support.save-failed", errorDetail(error)),
    },
    { draft: emptyDraft(), tickets: [] },
  );

  async function saveOutbox(parts: Partial<SupportOutbox>): Promise<boolean> {
    if (get().storageBlocked) return false;
    const saved = await writer.save(parts);
    if (saved) {
      unsaved = false;
      if (get().errorKey === "storage") store.setState({ errorKey: null });
    } else {
      unsaved = true;
      store.setState({ errorKey: "storage" });
    }
    return saved;
  }

  const context: SupportContext = {
    store,
    deps,
    api: () =>
      supportKey === null ? null : supportApi({ transport: deps.transport, key: supportKey, randomUUID: deps.randomUUID }),
    saveTickets: (tickets) => saveOutbox({ tickets }),
    changeTickets(change) {
      store.setState((state) => ({ tickets: change(state.tickets) }));
      return saveOutbox({ tickets: get().tickets });
    },
  };

  function cancelDraftSave(): void {
    if (draftTimer !== null) clearTimeout(draftTimer);
    draftTimer = null;
  }

  function kick(): void {
    const state = get();
    if (delivery.running || !state.networkAvailable || state.storageBlocked) return;
    void runDelivery(context, delivery);
  }

  function refresh(): Promise<void> {
    return pollStatus(context, poll);
  }

  // Keeps what the vault could not take: an outbox of another schema or unreadable text is
  // put aside before the next save writes a new one over it.
  async function setAside(text: string): Promise<void> {
    await deps.call("vault_write", { name: SET_ASIDE_ITEM, text });
  }

  async function reload(): Promise<void> {
    const wasBlocked = get().storageBlocked;
    try {
      const [storedKey, storedOutbox] = await Promise.all([
        deps.call("secret_get", { account: SUPPORT_KEY_ACCOUNT }),
        deps.call("vault_read", { name: OUTBOX_ITEM }),
      ]);
      const reading = readOutbox(storedOutbox);
      if (reading.kind === "unsupported") deps.log("support.archive-unsupported", { schema: reading.schema });
      if (reading.kind === "unreadable") deps.log("support.archive-unreadable");
      if ((reading.kind === "unsupported" || reading.kind === "unreadable") && storedOutbox !== null) {
        await setAside(storedOutbox);
      }

      let keyBytes: Uint8Array | null = storedKey === null ? null : base64ToBytes(storedKey);
      if (keyBytes === null || keyBytes.length !== 32) {
        keyBytes = deps.randomBytes(32);
        await deps.call("secret_set", { account: SUPPORT_KEY_ACCOUNT, value: bytesToBase64(keyBytes) });
        if (storedOutbox !== null) deps.log("support.identity-replaced");
      }
      supportKey = hex(keyBytes);

      const outbox: SupportOutbox = reading.kind === "read" ? reading.outbox : { draft: emptyDraft(), tickets: [] };
      // A draft typed while the vault was closed is newer than the stored one.
      const typed = get().draft;
      const keepTyped = wasBlocked && !isDraftEmpty(typed);
      writer.reset(outbox);
      store.setState({
        tickets: outbox.tickets,
        draft: keepTyped ? typed : outbox.draft,
        storageBlocked: false,
        errorKey: null,
      });
      if (keepTyped) unsaved = true;
    } catch (error) {
      deps.log("support.vault-unavailable", errorDetail(error));
      store.setState({ storageBlocked: true, errorKey: "vault" });
    }
  }

  function housekeeping(): void {
    void (async () => {
      if (get().storageBlocked) await reload();
      else if (unsaved) await saveOutbox({ tickets: get().tickets, draft: get().draft });
      kick();
      const state = get();
      if (state.networkAvailable && (state.isPresented || deps.now() - poll.last >= IDLE_POLL_MS)) await refresh();
    })();
  }

  function start(): void {
    if (started) return;
    started = true;
    void reload().then(kick);
    deps.watchNetwork((online) => {
      store.setState({ networkAvailable: online });
      if (online) kick();
    });
    setInterval(housekeeping, HOUSEKEEPING_MS);
  }

  function present(showHistory = false): void {
    store.setState({ isPresented: true, showsHistory: showHistory });
    void (async () => {
      if (get().storageBlocked) await reload();
      await refresh();
    })();
  }

  async function flushDraft(): Promise<boolean> {
    cancelDraftSave();
    return saveOutbox({ draft: get().draft });
  }

  // Closes once the draft is stored. An empty draft has nothing to lose, so the screen
  // closes even when the vault cannot take it.
  async function dismiss(): Promise<void> {
    const saved = await flushDraft();
    if (saved || isDraftEmpty(get().draft)) store.setState({ isPresented: false });
  }

  function updateDraft(changes: Partial<SupportDraft>): void {
    store.setState((state) => ({ draft: { ...state.draft, ...changes } }));
    cancelDraftSave();
    draftTimer = setTimeout(() => {
      draftTimer = null;
      void saveOutbox({ draft: get().draft });
    }, DRAFT_SAVE_DELAY_MS);
  }

  async function buildTicket(draft: SupportDraft): Promise<SupportTicket> {
    let osVersion: string | null = null;
    if (draft.diagnostics) {
      const info = await deps.osInfo().catch(() => null);
      osVersion = info ? cutText(info.name, 80) : "Windows";
    }
    return newTicket({
      id: deps.randomUUID().toLowerCase(),
      category: draft.category,
      message: draft.message.trim(),
      image: draft.image,
      appVersion: draft.diagnostics ? `${deps.appVersion} (${deps.appBuild}) Windows` : null,
      osVersion,
      createdAt: deps.now(),
    });
  }

  async function submit(): Promise<boolean> {
    const state = get();
    if (submitting || !canSend(state)) return false;
    const unsent = state.tickets.filter((ticket) => ticket.delivery !== "sent").length;
    if (unsent >= UNSENT_LIMIT || state.tickets.length >= TICKET_LIMIT) {
      store.setState({ errorKey: "full" });
      return false;
    }
    submitting = true;
    try {
      const ticket = await buildTicket(state.draft);
      cancelDraftSave();
      const tickets = [ticket, ...get().tickets];
      store.setState({ tickets, draft: emptyDraft(), showsHistory: true });
      const saved = await saveOutbox({ tickets, draft: emptyDraft() });
      if (saved) store.setState({ errorKey: null });
      deps.log("support.queued", { id: shortId(ticket.id), image: ticket.hasImage, saved });
      kick();
      return true;
    } finally {
      submitting = false;
    }
  }

  // Saves a change of one ticket and takes it into the state only once stored.
  async function changeStored(id: string, change: TicketChange): Promise<void> {
    const state = get();
    if (state.activeID === id || !state.tickets.some((ticket) => ticket.id === id)) return;
    if (await context.saveTickets(change(state.tickets))) {
      store.setState((current) => ({ tickets: change(current.tickets) }));
    }
    kick();
  }

  function remove(id: string): Promise<void> {
    return changeStored(id, (tickets) =>
      tickets.flatMap((ticket) => {
        if (ticket.id !== id) return [ticket];
        if (ticket.attempts === 0 && ticket.receipt === null) return [];
        return [{ ...ticket, delivery: "deleting" as const, nextAttempt: 0 }];
      }),
    );
  }

  function retry(id: string): Promise<void> {
    return changeStored(id, (tickets) =>
      tickets.map((ticket) =>
        ticket.id === id
          ? { ...ticket, delivery: ticket.delivery === "failed" ? "queued" : ticket.delivery, nextAttempt: 0, failureCode: null }
          : ticket,
      ),
    );
  }

  function markRead(id: string): void {
    const ticket = get().tickets.find((entry) => entry.id === id);
    if (!ticket || ticket.readVersion === (ticket.receipt?.version ?? 0)) return;
    void context.changeTickets((tickets) =>
      tickets.map((entry) => (entry.id === id ? { ...entry, readVersion: entry.receipt?.version ?? 0 } : entry)),
    );
  }

  return {
    store,
    start,
    reload,
    present,
    dismiss,
    setShowsHistory: (showsHistory: boolean) => store.setState({ showsHistory }),
    updateDraft,
    flushDraft,
    submit,
    retry,
    remove,
    markRead,
    kick,
    refresh,
  };
}

export type SupportService = ReturnType<typeof createSupportStore>;
