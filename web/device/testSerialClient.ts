// A scripted serial client for the device session's tests: ports to list, a device that
// answers lines by rule, a connection counter like the program's, and the link failures a
// real client reports to its listeners. It answers at once; timers are the test's.
import type { SerialPortEntry, SerialStatus } from "../core/commands";
import type { LinkFailureListener, RequestOptions, SerialClient } from "./serialClient";
import { isLinkFailure, SerialError } from "./serialErrors";
import { errorCodes } from "../core/errorCodes";

// A reply: the line, null for none, an error to fail with, or a function of the line.
export type ScriptedReply = string | null | SerialError | ((line: string) => string | null | SerialError | Promise<string | null>);

export interface RecordedRequest {
  command: string;
  prefixes: string[];
  options: RequestOptions;
  at: number;
}

export function port(path: string, fields: Partial<SerialPortEntry> = {}): SerialPortEntry {
  return { path, label: `Qorvex USB (${path})`, known: true, score: 100, ...fields };
}

export class FakeSerialClient implements SerialClient {
  ports: SerialPortEntry[] = [];
  readonly requests: RecordedRequest[] = [];
  readonly connects: Array<{ path: string; at: number }> = [];
  readonly otaCalls: string[] = [];
  disconnects = 0;
  connectionCounter = 0;
  openPath: string | null = null;
  // The handshake's answer for a path, or an error to fail the connect with.
  connectReply: (path: string) => string | SerialError | Promise<string> = () => "QORVEX:PONG";
  transferred: ((size: number) => number) | null = null;
  private rules: Array<[(line: string) => boolean, ScriptedReply]> = [];
  private activity = 0;
  private readonly listeners = new Set<LinkFailureListener>();

  // The newest rule for a line wins; a text matches the exact line or, ending in ":", its start.
  answer(match: string | ((line: string) => boolean), reply: ScriptedReply): this {
    const test =
      typeof match === "function" ? match : (line: string) => (match.endsWith(":") ? line.startsWith(match) : line === match);
    this.rules.unshift([test, reply]);
    return this;
  }

  lines(): string[] {
    return this.requests.map((request) => request.command);
  }

  linesAfter(count: number): string[] {
    return this.lines().slice(count);
  }

  private fail(error: SerialError): never {
    if (error.code === errorCodes.readFailed) this.openPath = null;
    if (isLinkFailure(error)) for (const listener of [...this.listeners]) listener(error);
    throw error;
  }

  async request(command: string, prefixes: string[], options: RequestOptions): Promise<string | null> {
    this.requests.push({ command, prefixes, options, at: Date.now() });
    const rule = this.rules.find(([test]) => test(command));
    let reply = rule ? rule[1] : null;
    if (typeof reply === "function") reply = await reply(command);
    if (reply instanceof SerialError) this.fail(reply);
    if (reply !== null) this.activity = Date.now();
    return reply;
  }

  send(command: string): Promise<string | null> {
    return this.request(command, command === "QORVEX:PING" ? ["QORVEX:PONG"] : [], { timeoutMs: 1000 });
  }

  async connect(path: string): Promise<{ connectionId: number; response: string }> {
    this.connects.push({ path, at: Date.now() });
    const response = await this.connectReply(path);
    if (response instanceof SerialError) throw response;
    this.connectionCounter += 1;
    this.openPath = path;
    this.activity = Date.now();
    return { connectionId: this.connectionCounter, response };
  }

  async disconnect(): Promise<null> {
    this.disconnects += 1;
    this.openPath = null;
    return null;
  }

  async status(): Promise<SerialStatus> {
    return {
      connected: this.openPath !== null,
      path: this.openPath,
      connectionId: this.connectionCounter,
      otaActive: false,
      evidence: `port=${this.openPath ?? "none"}; connection=${this.connectionCounter}`,
    };
  }

  async listPorts(): Promise<SerialPortEntry[]> {
    return [...this.ports];
  }

  requestAccess = async () => true;

  waitResponse = async () => null;

  lastActivityAt(): number {
    return this.activity;
  }

  onLinkFailure(listener: LinkFailureListener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  ota = {
    beginSession: async () => this.ota_("beginSession", null),
    endSession: async () => this.ota_("endSession", null),
    begin: async () => this.ota_("begin", null),
    transfer: async (args: { imageSize: number }) =>
      this.ota_("transfer", this.transferred ? this.transferred(args.imageSize) : args.imageSize),
    end: async () => this.ota_("end", "QORVEX:OTA_REBOOTING:ota_1"),
    abort: async () => this.ota_("abort", "QORVEX:OTA_ABORTED"),
  };

  private ota_<T>(name: string, result: T): T {
    this.otaCalls.push(name);
    return result;
  }
}
