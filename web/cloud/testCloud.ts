// A fake cloud behind the `http_request` command for the cloud module's tests: it records
// every request and answers from a script per "METHOD path" (or fails like the command).
import type { CommandArgs } from "../core/bridge";
import type { HttpRequest, HttpResponse } from "../core/commands";
import { asCall } from "../test/fakeCall";
import type { CloudTransport } from "./cloudRequest";
import { errorCodes } from "../core/errorCodes";

export const testBaseUrl = "https://cloud.test/v1";

export interface SentRequest extends HttpRequest {
  // The method and the path below the base address, e.g. "PATCH devices/profile".
  route: string;
  query: URLSearchParams;
  json: unknown;
  header(name: string): string | undefined;
}

// An answer: a response, a command error text ({ fail }), or a function of the request.
export type CloudAnswer =
  | { status: number; body?: unknown; headers?: Record<string, string> }
  | { fail: string }
  | ((request: SentRequest) => CloudAnswer | Promise<CloudAnswer>);

export function respond(status: number, body?: unknown): CloudAnswer {
  return { status, body };
}

export class FakeCloud {
  readonly requests: SentRequest[] = [];
  private readonly scripts = new Map<string, CloudAnswer[]>();
  // Commands other than `http_request`, for the module's vault and identity calls.
  readonly commands = new Map<string, (args: CommandArgs) => unknown>();

  // The answers for a route from now on, in order; the last one stays for every later request.
  on(route: string, ...answers: CloudAnswer[]): this {
    this.scripts.set(route, answers);
    return this;
  }

  sent(route: string): SentRequest[] {
    return this.requests.filter((request) => request.route === route);
  }

  readonly transport: CloudTransport = {
    baseUrl: testBaseUrl,
    call: asCall(async (command, args = {}) => {
      if (command !== "http_request") {
        const handler = this.commands.get(command);
        if (!handler) throw `UNKNOWN_COMMAND: ${command}`;
        return await handler(args);
      }
      return this.answer(args.request as HttpRequest);
    }),
  };

  private async answer(request: HttpRequest): Promise<HttpResponse> {
    const url = new URL(request.url);
    const path = url.pathname.startsWith("/v1/") ? url.pathname.slice(4) : url.pathname;
    const sent: SentRequest = {
      ...request,
      route: `${request.method} ${path}`,
      query: url.searchParams,
      json: typeof request.body === "string" ? JSON.parse(request.body) : undefined,
      header: (name) => request.headers?.find(([key]) => key.toLowerCase() === name.toLowerCase())?.[1],
    };
    this.requests.push(sent);
    const queue = this.scripts.get(sent.route);
    if (!queue || queue.length === 0) throw `${errorCodes.network}: no answer scripted for ${sent.route}`;
    let answer = queue.length > 1 ? queue.shift()! : queue[0];
    while (typeof answer === "function") answer = await answer(sent);
    if ("fail" in answer) throw answer.fail;
    const body = answer.body === undefined ? "" : typeof answer.body === "string" ? answer.body : JSON.stringify(answer.body);
    return { status: answer.status, headers: answer.headers ?? {}, body };
  }
}
