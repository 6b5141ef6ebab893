// A minimal client of the web engine's DevTools protocol: the program exposes it on a
// loopback port when QTWEBENGINE_REMOTE_DEBUGGING is set. Needs a WebSocket global
// (node 22, or node 20 with --experimental-websocket).

export async function listTargets(port) {
  const res = await fetch(`http://127.0.0.1:${port}/json/list`);
  return res.json();
}

export async function waitForPage(port, predicate, timeoutMs = 20000) {
  const deadline = Date.now() + timeoutMs;
  let last = [];
  while (Date.now() < deadline) {
    try {
      last = await listTargets(port);
      const page = last.find((t) => t.type === "page" && predicate(t));
      if (page) return page;
    } catch {
      // not listening yet
    }
    await new Promise((r) => setTimeout(r, 200));
  }
  throw new Error(`no page target matched within ${timeoutMs} ms; targets: ${JSON.stringify(last)}`);
}

export class CdpSession {
  static async open(target) {
    const ws = new WebSocket(target.webSocketDebuggerUrl);
    await new Promise((resolve, reject) => {
      ws.addEventListener("open", resolve, { once: true });
      ws.addEventListener("error", () => reject(new Error("cannot open the DevTools socket")), { once: true });
    });
    return new CdpSession(ws);
  }

  constructor(ws) {
    this.ws = ws;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    ws.addEventListener("message", (msg) => {
      const data = JSON.parse(typeof msg.data === "string" ? msg.data : msg.data.toString());
      if (data.id && this.pending.has(data.id)) {
        const { resolve, reject } = this.pending.get(data.id);
        this.pending.delete(data.id);
        if (data.error) reject(new Error(data.error.message));
        else resolve(data.result);
      } else if (data.method) {
        for (const l of this.listeners) l(data);
      }
    });
  }

  send(method, params = {}) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({ id, method, params }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
  }

  onEvent(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  // Evaluates an expression in the page (awaiting a promise) and returns its value.
  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error(`page threw: ${result.exceptionDetails.exception?.description ?? result.exceptionDetails.text}`);
    }
    return result.result.value;
  }

  // Polls `expression` in the page until it is truthy; returns its value.
  async waitFor(expression, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.evaluate(expression);
        if (last) return last;
      } catch (e) {
        last = e.message;
      }
      await new Promise((r) => setTimeout(r, 100));
    }
    throw new Error(`page never satisfied ${expression} (last: ${last})`);
  }

  close() {
    this.ws.close();
  }
}

// Calls a native command from the page, as the front end would, over the page's own web
// channel; resolves to {ok, payload}.
export async function callNative(session, command, args = {}) {
  return session.evaluate(`new Promise((resolve) => {
    const go = (native) => {
      const id = Math.floor(Math.random() * 1e9);
      native.reply.connect((rid, ok, payload) => {
        if (rid === id) resolve({ ok, payload: payload === "" ? null : (() => { try { return JSON.parse(payload); } catch { return payload; } })() });
      });
      native.invoke(id, ${JSON.stringify(command)}, ${JSON.stringify(JSON.stringify(args))});
    };
    window.__QORVEX_NATIVE__.connect().then((native) => { window.__e2eNative = native; go(native); });
  })`);
}

// Starts recording native events of `name` in the page (window.__e2eEvents[name]).
export async function recordEvents(session, name) {
  await callNative(session, "event:listen", { event: name });
  await session.evaluate(`new Promise((resolve) => {
    const attach = (native) => {
      window.__e2eEvents = window.__e2eEvents || {};
      window.__e2eEvents[${JSON.stringify(name)}] = [];
      native.event.connect((n, payload) => {
        if (n === ${JSON.stringify(name)}) window.__e2eEvents[n].push(payload === "" ? null : JSON.parse(payload));
      });
      resolve(true);
    };
    attach(window.__e2eNative);
  })`);
}
