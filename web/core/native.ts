// The transport to the native side: a QWebChannel object that the program exposes to every
// page it shows. The program injects qwebchannel.js and a small description of the window
// (`__QORVEX_NATIVE__`) before any page script runs, so a page knows at once whether it runs
// inside the program. A large answer comes behind a ticket instead of inside the channel's
// message: the page reads it once from the program's IPC scheme and parses it once, where the
// channel would carry it as a string escaped inside its own JSON and the page would parse it twice.

import { errorCodes } from "./errorCodes";

export interface NativeWindowInfo {
  label: string;
  // The cloud API's base address, ending in "/v1".
  cloudUrl?: string;
  // The system settings pages the program can open ("ms-settings:" and the page's name),
  // where the desktop has them.
  systemSettings?: string[];
  // The interface language the settings named when the program started the page, if it could
  // tell; untrusted until the page checks it (see `programLanguage`).
  language?: unknown;
  // The system's time zone by its database name ("Asia/Tashkent"), when the program could
  // tell; untrusted until the page checks it (see `localTimeZoneIdentifier`).
  timeZone?: unknown;
  // True when the program found no setup document in the home (a new home, whose first
  // screen is the setup's welcome step): the window's preload then asks for that step's code.
  // A hint only: the start goes by the documents it reads.
  newHome?: unknown;
  // The page's one web-channel connection, made on first use and shared by every caller
  // (a second channel on the same transport would take this one's replies).
  connect?: () => Promise<NativeObject>;
}

interface NativeObject {
  // `collects`: the caller reads a large answer from its ticket (`ticketed`).
  invoke(id: number, command: string, argsJson: string, collects?: boolean): void;
  reply: { connect(handler: (id: number, ok: boolean, payloadJson: string) => void): void };
  ticketed?: { connect(handler: (id: number, ticket: string) => void): void };
  event: { connect(handler: (name: string, payloadJson: string) => void): void };
}

interface ChannelWindow {
  __QORVEX_NATIVE__?: NativeWindowInfo;
  QWebChannel?: new (
    transport: unknown,
    ready: (channel: { objects: Record<string, NativeObject> }) => void,
  ) => unknown;
  qt?: { webChannelTransport?: unknown };
}

export type EventHandler = (name: string, payload: unknown) => void;

export interface NativeTransport {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  onEvent(handler: EventHandler): () => void;
}

function channelWindow(): ChannelWindow {
  return globalThis as unknown as ChannelWindow;
}

export function nativeWindowInfo(): NativeWindowInfo | null {
  const w = channelWindow();
  return w.__QORVEX_NATIVE__ && w.qt?.webChannelTransport ? w.__QORVEX_NATIVE__ : null;
}

export function isInsideProgram(): boolean {
  return nativeWindowInfo() !== null;
}

function parsePayload(text: string): unknown {
  if (text === "") return null;
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}

// Where the program serves an answer left behind a ticket.
export const answerAddress = "ipc://localhost/";

// Reads the answer behind a ticket; rejects with `failure` when it cannot.
function readAnswer(ticket: string, failure: string): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open("GET", answerAddress + ticket);
    request.onload = () => {
      if (request.status === 200) resolve(parsePayload(request.responseText));
      else reject(new Error(failure));
    };
    request.onerror = () => reject(new Error(failure));
    request.send();
  });
}

let transport: Promise<NativeTransport> | null = null;

// Connects once per page; later calls share the same connection.
export function connectNative(): Promise<NativeTransport> {
  if (transport) return transport;
  transport = new Promise((resolve, reject) => {
    const w = channelWindow();
    if (!w.QWebChannel || !w.qt?.webChannelTransport) {
      reject(new Error("NOT_DESKTOP: the page does not run inside the program"));
      return;
    }
    const transportObject = w.qt.webChannelTransport;
    const Channel = w.QWebChannel;
    const info = w.__QORVEX_NATIVE__;
    const connected: Promise<NativeObject> = info?.connect
      ? info.connect()
      : new Promise((ready) => new Channel(transportObject, (channel) => ready(channel.objects.qorvex)));
    void connected.then((native) => {
      let nextId = 1;
      const pending = new Map<
        number,
        { command: string; resolve: (v: unknown) => void; reject: (e: Error) => void }
      >();
      const handlers = new Set<EventHandler>();
      native.reply.connect((id, ok, payloadJson) => {
        const waiter = pending.get(id);
        if (!waiter) return;
        pending.delete(id);
        if (ok) waiter.resolve(parsePayload(payloadJson));
        else waiter.reject(new Error(payloadJson));
      });
      native.ticketed?.connect((id, ticket) => {
        const waiter = pending.get(id);
        if (!waiter) return;
        pending.delete(id);
        const failure = `${errorCodes.commandFailed}: the answer of ${waiter.command} could not be read from the program`;
        readAnswer(ticket, failure).then(waiter.resolve, waiter.reject);
      });
      native.event.connect((name, payloadJson) => {
        const payload = parsePayload(payloadJson);
        for (const handler of [...handlers]) handler(name, payload);
      });
      resolve({
        invoke(command, args) {
          const id = nextId++;
          return new Promise((res, rej) => {
            pending.set(id, { command, resolve: res, reject: rej });
            native.invoke(id, command, JSON.stringify(args ?? {}), true);
          });
        },
        onEvent(handler) {
          handlers.add(handler);
          return () => handlers.delete(handler);
        },
      });
    });
  });
  return transport;
}
