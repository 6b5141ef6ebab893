// A minimal client of the web engine's DevTools protocol: the program exposes it on a
// loopback port when QTWEBENGINE_REMOTE_DEBUGGING is set. Needs a WebSocket global
// (node 22, or node 20 with --experimental-websocket).

import { PATIENCE_MS } from "./patience.mjs";

export async function listTargets(port) {
  const res = await fetch(`http://127.0.0.1:${port}/json/list`);
  return res.json();
}

export async function waitForPage(port, predicate, timeoutMs = PATIENCE_MS) {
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

// A web window's page has loaded, with the program's bridge in it. The readiness alone also
// holds for the empty document a window shows before its page commits, where a call to the
// program finds no bridge.
export const pageLoaded = `document.readyState === "complete" && window.__QORVEX_NATIVE__ !== undefined`;

// The main window's frame is drawn and its stores have started: the frame is drawn before
// the journal is read, and the stores of its sources start (and the pages draw) only after.
export const mainPageStarted = `document.querySelector(".nav-row") !== null && performance.getEntriesByName("qorvex:stores").length > 0`;

// The main window's start has bound the program's events and sent the settings the program
// acts on (the close behaviour among them): a call made before that would be overwritten by
// the page's own. On a new home the window shows before this, on its setup's welcome step.
export const mainPageWired = `performance.getEntriesByName("qorvex:wired").length > 0`;

// The main window's page of a started program, once its frame is drawn and its stores started.
export async function openMainPage(program) {
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/index.html"));
  const page = await CdpSession.open(target);
  await page.send("Runtime.enable");
  await page.waitFor(mainPageStarted, 20000);
  return page;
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
    // Set once the socket has closed (the page or the program is gone): every call still
    // waiting fails then, and every later one at once, so a test whose program crashed ends
    // with this error instead of waiting forever.
    this.gone = null;
    ws.addEventListener("close", () => {
      this.gone = new Error("the DevTools socket closed: the page or the program has gone away");
      for (const { reject } of this.pending.values()) reject(this.gone);
      this.pending.clear();
    });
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
    if (this.gone) return Promise.reject(this.gone);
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
  async waitFor(expression, timeoutMs = PATIENCE_MS) {
    const deadline = Date.now() + timeoutMs;
    let last;
    while (Date.now() < deadline) {
      try {
        last = await this.evaluate(expression);
        if (last) return last;
      } catch (e) {
        if (this.gone) throw e;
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

// Clicks the first enabled button whose text is `text` (inside `scope` when given), once
// there is one.
export function clickButton(session, text, scope = "", timeoutMs = PATIENCE_MS) {
  return session.waitFor(`(() => {
    const button = [...document.querySelectorAll(${JSON.stringify(`${scope} button`)})]
      .find((b) => b.textContent.trim() === ${JSON.stringify(text)} && !b.disabled);
    if (!button) return false;
    button.click();
    return true;
  })()`, timeoutMs);
}

// Types into the input as a person does, so the page's own change handling runs.
export function typeInto(session, selector, text) {
  return session.evaluate(`(() => {
    const input = document.querySelector(${JSON.stringify(selector)});
    const set = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    set.call(input, ${JSON.stringify(text)});
    input.dispatchEvent(new Event("input", { bubbles: true }));
  })()`);
}

// Calls a native command from the page, as the front end would, over the page's own web
// channel; resolves to {ok, payload}. The answer's handler goes once it has its answer, so a
// bench that calls a command every round leaves nothing behind in the page.
export async function callNative(session, command, args = {}) {
  return session.evaluate(`new Promise((resolve) => {
    const go = (native) => {
      const id = Math.floor(Math.random() * 1e9);
      const answered = (rid, ok, payload) => {
        if (rid !== id) return;
        // Not while the channel is still calling this answer's handlers: taking one out of
        // its list then would skip the next.
        setTimeout(() => native.reply.disconnect(answered), 0);
        resolve({ ok, payload: payload === "" ? null : (() => { try { return JSON.parse(payload); } catch { return payload; } })() });
      };
      native.reply.connect(answered);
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

// Holds back the page's next call of `command`: the page makes it, the program does not get
// it until `releaseCommand`. `heldCommand` tells whether the page has made it yet.
export async function holdCommand(session, command, timeoutMs = PATIENCE_MS) {
  // The page may still be between documents: try until its own document runs.
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      if (await session.evaluate(`Boolean(window.__QORVEX_NATIVE__)`)) break;
    } catch {
      // the document went away under the evaluation
    }
    await new Promise((r) => setTimeout(r, 5));
  }
  await session.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
    window.__e2eHeld = window.__e2eHeld || {};
    const invoke = native.invoke;
    native.invoke = function (id, name, args) {
      if (name === ${JSON.stringify(command)} && !(name in window.__e2eHeld)) {
        window.__e2eHeld[name] = () => invoke.call(native, id, name, args);
        return;
      }
      return invoke.apply(native, arguments);
    };
    return true;
  })`);
}

export async function heldCommand(session, command) {
  return session.evaluate(`Boolean(window.__e2eHeld && ${JSON.stringify(command)} in window.__e2eHeld)`);
}

export async function releaseCommand(session, command) {
  await session.evaluate(`(window.__e2eHeld[${JSON.stringify(command)}](), true)`);
}

// Reports to the test, as they happen, the native events of `events` that reach the page and
// the page's own calls of `commands`. A reported command reaches the program 100 ms late, so
// that its report gets out even when the command ends the program. Returns the list that
// fills up with {what, at} (`at`: the test's clock).
export async function reportTraffic(session, { events = [], commands = [] }) {
  const seen = [];
  const name = "__e2eReport";
  session.onEvent((msg) => {
    if (msg.method === "Runtime.bindingCalled" && msg.params.name === name) seen.push({ what: msg.params.payload, at: Date.now() });
  });
  await session.send("Runtime.enable");
  await session.send("Runtime.addBinding", { name });
  await session.evaluate(`window.__QORVEX_NATIVE__.connect().then((native) => {
    const events = ${JSON.stringify(events)};
    const commands = ${JSON.stringify(commands)};
    native.event.connect((event) => { if (events.includes(event)) ${name}(event); });
    const invoke = native.invoke;
    native.invoke = function (id, command, args) {
      if (!commands.includes(command)) return invoke.apply(native, arguments);
      ${name}(command);
      setTimeout(() => invoke.call(native, id, command, args), 100);
    };
    return true;
  })`);
  return seen;
}
