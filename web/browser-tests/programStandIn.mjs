// Runs in the page before its scripts: stands in for the program's side of the native
// channel, as the program's window injects it. It answers the commands of a fresh
// installation and records every call in window.__standIn; emit() sends a native event to
// the page while the page listens to it. Serialised into the page, so it must not use
// anything from this module's scope.
export function programStandIn() {
  const answers = {
    kv_load_all: {},
    kv_set: null,
    kv_remove: null,
    diagnostics_append: null,
    app_ready: false,
    app_frame_drawn: false,
    app_set_close_behavior: null,
    "event:listen": null,
    "event:unlisten": null,
  };
  const listening = new Set();
  const replies = [];
  const events = [];
  const standIn = {
    calls: [],
    emit(name, payload) {
      if (!listening.has(name)) return;
      for (const handler of events) handler(name, JSON.stringify(payload));
    },
  };
  const native = {
    invoke(id, command, argsJson) {
      const args = JSON.parse(argsJson);
      standIn.calls.push({ command, args });
      if (command === "event:listen") listening.add(args.event);
      if (command === "event:unlisten") listening.delete(args.event);
      const known = Object.prototype.hasOwnProperty.call(answers, command);
      setTimeout(() => {
        for (const reply of replies) {
          reply(id, known, known ? JSON.stringify(answers[command]) : `Command ${command} not found`);
        }
      }, 1);
    },
    reply: { connect: (handler) => replies.push(handler) },
    event: { connect: (handler) => events.push(handler) },
  };
  window.__standIn = standIn;
  window.qt = { webChannelTransport: {} };
  window.QWebChannel = function QWebChannel(_transport, ready) {
    setTimeout(() => ready({ objects: { qorvex: native } }), 0);
  };
  Object.defineProperty(window, "__QORVEX_NATIVE__", { value: Object.freeze({ label: "main" }) });
}
