// A stand-in for the program on the other side of the page's native channel. Installed in
// the page's global scope, it makes the front end believe it runs inside the program: it
// records every command the page sends and answers with what the test scripted, and it
// sends native events to the page, only while the page listens to them (as the program
// does). Commands nobody scripted fail like unknown commands of the program. With
// `answerBehindTickets`, large answers come behind tickets that `answerRequest` serves once,
// as the program's IPC scheme does.
import { answerAddress } from "../core/native";

type Args = Record<string, unknown>;

export interface RecordedCall {
  command: string;
  args: Args;
}

const failure = Symbol("failure");

interface Failure {
  [failure]: string;
}

// A scripted answer: a value (the command's result), failWith(text) (the command's error),
// or a function of the arguments giving either, possibly later through a promise.
export type Answer = unknown;

export function failWith(errorText: string): Failure {
  return { [failure]: errorText };
}

function isFailure(value: unknown): value is Failure {
  return typeof value === "object" && value !== null && failure in value;
}

interface Connection {
  replies: Array<(id: number, ok: boolean, payloadJson: string) => void>;
  ticketed: Array<(id: number, ticket: string) => void>;
  events: Array<(name: string, payloadJson: string) => void>;
}

export class FakeNative {
  readonly calls: RecordedCall[] = [];
  readonly listening = new Set<string>();
  private readonly queued = new Map<string, Answer[]>();
  private readonly standing = new Map<string, Answer>();
  private readonly connections: Connection[] = [];
  // Answers left behind tickets and not read yet; how many tickets were ever made.
  readonly heldAnswers = new Map<string, string>();
  ticketsMade = 0;
  private ticketsFrom: number | null = null;

  constructor(readonly label: string) {}

  // Answers of at least `length` characters go behind a ticket when the caller collects them.
  answerBehindTickets(length: number | null): this {
    this.ticketsFrom = length;
    return this;
  }

  // What the program's IPC scheme answers for `url`: the held answer, once, or null.
  takeAnswer(url: string): string | null {
    const ticket = url.startsWith(answerAddress) ? url.slice(answerAddress.length) : "";
    const answer = this.heldAnswers.get(ticket);
    this.heldAnswers.delete(ticket);
    return answer ?? null;
  }

  // Answers every later call of the command.
  answer(command: string, answer: Answer): this {
    this.standing.set(command, answer);
    return this;
  }

  // Answers the next calls of the command, one answer each, before the standing answer.
  answerOnce(command: string, ...answers: Answer[]): this {
    this.queued.set(command, [...(this.queued.get(command) ?? []), ...answers]);
    return this;
  }

  // The argument objects of every call of the command, in order.
  callsOf(command: string): Args[] {
    return this.calls.filter((c) => c.command === command).map((c) => c.args);
  }

  commands(): string[] {
    return this.calls.map((c) => c.command);
  }

  // Sends a native event to the page, as the program does: only when the page listens.
  emit(name: string, payload: unknown = null): void {
    if (!this.listening.has(name)) return;
    const json = JSON.stringify(payload);
    for (const connection of this.connections) for (const handler of connection.events) handler(name, json);
  }

  // Forgets the calls and the scripted answers.
  reset(): void {
    this.calls.length = 0;
    this.queued.clear();
    this.standing.clear();
    this.heldAnswers.clear();
    this.ticketsMade = 0;
    this.ticketsFrom = null;
  }

  // Closes the channels of the pages seen so far, as if they had been closed. For tests
  // that load a fresh page with vi.resetModules(): the old page hears nothing any more.
  closePages(): void {
    this.connections.length = 0;
    this.listening.clear();
  }

  private builtIn(command: string, args: Args): Answer | undefined {
    switch (command) {
      case "event:listen":
        this.listening.add(String(args.event));
        return null;
      case "event:unlisten":
        this.listening.delete(String(args.event));
        return null;
      case "event:emit_to":
        if (args.target === this.label) this.emit(String(args.event), args.payload);
        return null;
      case "diagnostics_append":
        return null;
      default:
        return undefined;
    }
  }

  private scripted(command: string, args: Args): Answer {
    const queue = this.queued.get(command);
    if (queue && queue.length > 0) return queue.shift();
    if (this.standing.has(command)) return this.standing.get(command);
    const builtIn = this.builtIn(command, args);
    if (builtIn !== undefined) return builtIn;
    return failWith(`Command ${command} not found`);
  }

  private async run(command: string, args: Args): Promise<{ ok: boolean; payload: string }> {
    let answer = this.scripted(command, args);
    try {
      if (typeof answer === "function") answer = await (answer as (a: Args) => unknown)(args);
      else answer = await answer;
    } catch (error) {
      answer = failWith(error instanceof Error ? error.message : String(error));
    }
    if (isFailure(answer)) return { ok: false, payload: answer[failure] };
    return { ok: true, payload: answer === undefined ? "null" : JSON.stringify(answer) };
  }

  connect(): unknown {
    const connection: Connection = { replies: [], ticketed: [], events: [] };
    this.connections.push(connection);
    return {
      invoke: (id: number, command: string, argsJson: string, collects = false) => {
        const args = JSON.parse(argsJson) as Args;
        this.calls.push({ command, args });
        void this.run(command, args).then(({ ok, payload }) => {
          if (ok && collects && this.ticketsFrom !== null && payload.length >= this.ticketsFrom) {
            const ticket = `ticket-${++this.ticketsMade}`;
            this.heldAnswers.set(ticket, payload);
            for (const handler of connection.ticketed) handler(id, ticket);
            return;
          }
          for (const reply of connection.replies) reply(id, ok, payload);
        });
      },
      reply: { connect: (handler: Connection["replies"][number]) => connection.replies.push(handler) },
      ticketed: { connect: (handler: Connection["ticketed"][number]) => connection.ticketed.push(handler) },
      event: { connect: (handler: Connection["events"][number]) => connection.events.push(handler) },
    };
  }
}

// A stand-in for the page's XMLHttpRequest that reads answers from `native` as the program's
// IPC scheme serves them: the body with status 200, a network error for an answer it does not
// hold. `status` makes it answer with another status instead.
export function answerRequest(native: FakeNative, status = 200) {
  return class AnswerRequest {
    status = 0;
    responseText = "";
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    private url = "";
    open(method: string, url: string): void {
      if (method !== "GET") throw new Error(`unexpected ${method}`);
      this.url = url;
    }
    send(): void {
      const body = native.takeAnswer(this.url);
      queueMicrotask(() => {
        if (body === null) {
          this.onerror?.();
          return;
        }
        this.status = status;
        this.responseText = body;
        this.onload?.();
      });
    }
  };
}

// Makes the page look like a window of the program with the given label. Must run before
// any front-end module is evaluated, since the bridge decides once where it runs.
export function installFakeNative(label = "main"): FakeNative {
  const native = new FakeNative(label);
  const page = globalThis as Record<string, unknown>;
  page.__QORVEX_NATIVE__ = { label };
  page.qt = { webChannelTransport: {} };
  page.QWebChannel = class {
    constructor(_transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) {
      const objects = { qorvex: native.connect() };
      queueMicrotask(() => ready({ objects }));
    }
  };
  return native;
}

// Lets every reply and promise chain that is already under way run to its end.
export async function settle(turns = 50): Promise<void> {
  for (let i = 0; i < turns; i += 1) await Promise.resolve();
}
