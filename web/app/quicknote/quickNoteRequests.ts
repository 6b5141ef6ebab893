// The quick-note window's save and send requests to the main window. Each waits for its
// result a limited time; a result that arrives after that is still the truth about the note,
// so it is handed on rather than dropped.

export type RequestKind = "save" | "send";

export const REQUEST_TIMEOUT_MS: Record<RequestKind, number> = { save: 6000, send: 20000 };

export interface Requests {
  // Sends the request through `post` with a fresh id; settles with the main window's answer,
  // or false when none came in time.
  request(kind: RequestKind, post: (id: number) => void): Promise<boolean>;
  // Settles the request with that id; true when a request was waiting or had timed out.
  result(id: number, ok: boolean): void;
}

export interface RequestTimers {
  set(run: () => void, ms: number): ReturnType<typeof setTimeout>;
  clear(timer: ReturnType<typeof setTimeout>): void;
}

// The page's own timers, called as plain functions: a browser refuses setTimeout called as
// a method of another object ("Illegal invocation").
const pageTimers: RequestTimers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (timer) => clearTimeout(timer),
};

export function createRequests(onLate: (kind: RequestKind, ok: boolean) => void, timers: RequestTimers = pageTimers): Requests {
  let nextId = 1;
  const pending = new Map<number, { kind: RequestKind; settle(ok: boolean): void; timer: ReturnType<typeof setTimeout> }>();
  const timedOut = new Map<number, RequestKind>();
  return {
    request(kind, post) {
      const id = nextId++;
      return new Promise<boolean>((resolve) => {
        const timer = timers.set(() => {
          pending.delete(id);
          timedOut.set(id, kind);
          resolve(false);
        }, REQUEST_TIMEOUT_MS[kind]);
        pending.set(id, { kind, settle: resolve, timer });
        post(id);
      });
    },
    result(id, ok) {
      const waiting = pending.get(id);
      if (waiting) {
        pending.delete(id);
        timers.clear(waiting.timer);
        waiting.settle(ok);
        return;
      }
      const kind = timedOut.get(id);
      if (kind === undefined) return;
      timedOut.delete(id);
      onLate(kind, ok);
    },
  };
}
