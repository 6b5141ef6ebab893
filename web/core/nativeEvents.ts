// Native events inside the program. The program sends an event to a page only while that
// page listens to its name ("event:listen"), so listeners of one name share one
// registration: the first listener starts it and the last one to leave ends it.
import { connectNative, type NativeTransport } from "./native";

type PayloadHandler = (payload: unknown) => void;

interface NameListeners {
  handlers: Set<PayloadHandler>;
  // Listeners registered or still registering; the name is unlistened when it drops to 0.
  users: number;
  listening: Promise<void> | null;
}

const byName = new Map<string, NameListeners>();
let routed: Promise<NativeTransport> | null = null;

function routedTransport(): Promise<NativeTransport> {
  routed ??= connectNative().then((transport) => {
    transport.onEvent((name, payload) => {
      const listeners = byName.get(name);
      if (!listeners) return;
      for (const handler of [...listeners.handlers]) handler(payload);
    });
    return transport;
  });
  return routed;
}

function leave(name: string, listeners: NameListeners, transport: NativeTransport | null): void {
  listeners.users -= 1;
  if (listeners.users > 0) return;
  if (byName.get(name) === listeners) byName.delete(name);
  if (transport && listeners.listening) {
    transport.invoke("event:unlisten", { event: name }).catch(() => undefined);
  }
}

// Resolves, once the program delivers `name` to this page, to the function that removes
// `handler` again. Rejects when the registration fails; the handler is then never called.
export async function listenNative(name: string, handler: PayloadHandler): Promise<() => void> {
  let listeners = byName.get(name);
  if (!listeners) {
    listeners = { handlers: new Set(), users: 0, listening: null };
    byName.set(name, listeners);
  }
  const own = listeners;
  own.users += 1;
  let transport: NativeTransport;
  try {
    transport = await routedTransport();
    if (!own.listening) {
      const attempt = transport.invoke("event:listen", { event: name }).then(() => undefined);
      own.listening = attempt;
      // A failed registration is forgotten so that the next listener asks again.
      attempt.catch(() => {
        if (own.listening === attempt) own.listening = null;
      });
    }
    await own.listening;
  } catch (error) {
    leave(name, own, null);
    throw error;
  }
  own.handlers.add(handler);
  let removed = false;
  return () => {
    if (removed) return;
    removed = true;
    own.handlers.delete(handler);
    leave(name, own, transport);
  };
}
