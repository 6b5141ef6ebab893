// The delivery pump and the status polling of the support outbox. One pump and one poll run
// at a time; every change is made on the tickets of the current state, so a change made
// elsewhere while a request was in flight is never undone.
import {
  isRetryableSupportFailure,
  supportFailureCode,
  supportRetryWaitSeconds,
  SupportError,
} from "./supportRequests";
import type { SupportTicket } from "./supportOutbox";
import { errorDetail, shortId, type SupportContext } from "./supportState";

function isDue(ticket: SupportTicket, now: number): boolean {
  return (ticket.delivery === "queued" || ticket.delivery === "deleting") && ticket.nextAttempt <= now;
}

function replaceTicket(id: string, change: (ticket: SupportTicket) => SupportTicket) {
  return (tickets: SupportTicket[]) => tickets.map((ticket) => (ticket.id === id ? change(ticket) : ticket));
}

async function deliverOne(context: SupportContext, id: string): Promise<void> {
  const { store, deps } = context;
  const api = context.api();
  if (api === null) return;
  await context.changeTickets(replaceTicket(id, (ticket) => ({ ...ticket, attempts: ticket.attempts + 1 })));
  store.setState({ activeID: id });
  const ticket = store.getState().tickets.find((entry) => entry.id === id);
  if (!ticket) return;
  try {
    if (ticket.delivery === "deleting") {
      await api.remove(id);
      await context.changeTickets((tickets) => tickets.filter((entry) => entry.id !== id));
    } else {
      const receipt = await api.upload(ticket);
      await context.changeTickets(
        replaceTicket(id, (entry) => ({ ...entry, receipt, delivery: "sent", image: null, failureCode: null })),
      );
      deps.log("support.sent", { id: shortId(id), attempts: ticket.attempts });
    }
  } catch (failure) {
    const retryable = isRetryableSupportFailure(failure);
    const code = supportFailureCode(failure);
    const wait = supportRetryWaitSeconds(failure, ticket.attempts);
    const status = failure instanceof SupportError ? failure.status : null;
    deps.log("support.send-failed", {
      id: shortId(id),
      attempts: ticket.attempts,
      status,
      code,
      retryable,
      ...(status === null ? { error: errorDetail(failure) } : {}),
    });
    await context.changeTickets(
      replaceTicket(id, (entry) => ({
        ...entry,
        nextAttempt: deps.now() + wait * 1000,
        failureCode: code,
        delivery: !retryable && entry.delivery !== "deleting" ? "failed" : entry.delivery,
      })),
    );
  }
}

export async function runDelivery(context: SupportContext, delivery: { running: boolean }): Promise<void> {
  if (delivery.running || context.api() === null || context.store.getState().activeID !== null) return;
  delivery.running = true;
  try {
    for (;;) {
      const state = context.store.getState();
      if (!state.networkAvailable || state.storageBlocked) return;
      const due = state.tickets.find((ticket) => isDue(ticket, context.deps.now()));
      if (!due) return;
      try {
        await deliverOne(context, due.id);
      } finally {
        context.store.setState({ activeID: null });
      }
    }
  } finally {
    delivery.running = false;
  }
}

export async function pollStatus(context: SupportContext, poll: { last: number }): Promise<void> {
  const { store, deps } = context;
  const state = store.getState();
  const api = context.api();
  if (!state.networkAvailable || state.storageBlocked || state.isRefreshing || api === null) return;
  const ids = state.tickets.filter((ticket) => ticket.delivery === "sent").map((ticket) => ticket.id);
  if (ids.length === 0) return;
  store.setState({ isRefreshing: true });
  try {
    const receipts = new Map((await api.status(ids)).map((receipt) => [receipt.id, receipt]));
    const change = (tickets: SupportTicket[]) =>
      tickets.map((ticket) => {
        const receipt = receipts.get(ticket.id);
        if (ticket.delivery !== "sent" || !receipt || JSON.stringify(receipt) === JSON.stringify(ticket.receipt)) {
          return ticket;
        }
        return { ...ticket, receipt };
      });
    const changed = change(store.getState().tickets);
    if (changed.some((ticket, index) => ticket !== store.getState().tickets[index])) {
      if (await context.saveTickets(changed)) store.setState((current) => ({ tickets: change(current.tickets) }));
    }
  } catch {
    // the next poll asks again
  } finally {
    poll.last = deps.now();
    store.setState({ isRefreshing: false });
  }
}
