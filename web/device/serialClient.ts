// The front end's only door to the serial commands. Connection commands and line requests
// run strictly one at a time, in call order, so two exchanges are never in flight from this
// side; the OTA calls, the port listing and the status bypass the queue (an OTA session must
// run while ordinary lines wait, and the other two never touch the port exchange).
import { call, isDesktop, type CallCommand } from "../core/bridge";
import type {
  CommandCall,
  CommandName,
  OtaBeginArgs,
  OtaTransferArgs,
  ResultOf,
  SerialPortEntry,
  SerialStatus,
} from "../core/commands";
import { logDiagnostic } from "../core/diagnostics";
import { withPracticePort } from "./practicePort";
import { SerialError, isLinkFailure, toSerialError } from "./serialErrors";

export interface RequestOptions {
  // Rounded to whole milliseconds; the native side clamps it to 50 ms .. 120 s.
  timeoutMs: number;
  // Keep input that arrived before the line instead of discarding it.
  preserveInput?: boolean;
  // The request is refused with "NOT_CONNECTED" unless this is still the current link.
  expectedConnectionId?: number | null;
}

export type LinkFailureListener = (error: SerialError) => void;

export interface SerialClient {
  requestAccess(): Promise<boolean>;
  listPorts(): Promise<SerialPortEntry[]>;
  status(): Promise<SerialStatus>;
  connect(path: string): Promise<{ connectionId: number; response: string }>;
  disconnect(): Promise<null>;
  // The reply from its matched prefix on, or null when none came in time.
  request(command: string, prefixes: string[], options: RequestOptions): Promise<string | null>;
  // A cue line: returns once it is written; only a ping waits for its pong.
  send(command: string): Promise<string | null>;
  waitResponse(prefixes: string[], timeoutMs: number): Promise<string | null>;
  // When the device last answered (epoch milliseconds), 0 before it ever did.
  lastActivityAt(): number;
  // Told, synchronously and in the order added, when a line request finds the link gone.
  // Returns the function that removes the listener.
  onLinkFailure(listener: LinkFailureListener): () => void;
  ota: {
    beginSession(): Promise<null>;
    endSession(): Promise<null>;
    begin(args: OtaBeginArgs): Promise<null>;
    // The number of bytes streamed.
    transfer(args: OtaTransferArgs): Promise<number>;
    // The device's rebooting line.
    end(): Promise<string>;
    abort(): Promise<string | null>;
  };
}

export interface SerialClientOptions {
  call?: CallCommand;
  desktop?: boolean;
  now?: () => number;
}

const sendTimeoutMs = 1000;

// Only the line exchanges can tell that the link is gone; a failed connect or OTA call is
// its caller's business.
const lineCommands: ReadonlySet<CommandName> = new Set(["serial_request", "serial_wait_response"]);

function wholeTimeout(timeoutMs: number): number {
  if (!Number.isFinite(timeoutMs)) {
    throw new SerialError("INVALID_TIMEOUT", `INVALID_TIMEOUT: ${String(timeoutMs)} is not a time-out in milliseconds`);
  }
  return Math.max(0, Math.round(timeoutMs));
}

export function createSerialClient(options: SerialClientOptions = {}): SerialClient {
  const callCommand = options.call ?? call;
  const desktop = options.desktop ?? isDesktop;
  const now = options.now ?? Date.now;
  const listeners = new Set<LinkFailureListener>();
  let lastActivity = 0;
  // Settles after the last queued call, whatever its outcome.
  let tail: Promise<void> = Promise.resolve();

  function tellLinkFailure(error: SerialError): void {
    for (const listener of [...listeners]) {
      try {
        listener(error);
      } catch (failure) {
        // A broken listener must neither silence the others nor replace the caller's error.
        logDiagnostic("device.link-listener-failed", { error: toSerialError(failure).message });
      }
    }
  }

  async function invoke<C extends CommandName>(command: C, ...args: CommandCall<C>): Promise<ResultOf<C>> {
    try {
      return await (callCommand as (name: C, ...rest: CommandCall<C>) => Promise<ResultOf<C>>)(command, ...args);
    } catch (failure) {
      const error = toSerialError(failure);
      if (lineCommands.has(command) && isLinkFailure(error)) tellLinkFailure(error);
      throw error;
    }
  }

  function queued<T>(run: () => Promise<T>): Promise<T> {
    const result = tail.then(run);
    tail = result.then(
      () => undefined,
      () => undefined,
    );
    return result;
  }

  // A call whose non-null result means the device answered.
  async function noteActivity<T>(result: Promise<T>): Promise<T> {
    const value = await result;
    if (value !== null && value !== undefined) lastActivity = now();
    return value;
  }

  // A time-out that is not a number is refused in its turn, without reaching the device.
  function request(command: string, prefixes: string[], requestOptions: RequestOptions): Promise<string | null> {
    return queued(() => {
      const args = {
        command,
        prefixes: [...prefixes],
        timeoutMs: wholeTimeout(requestOptions.timeoutMs),
        preserveInput: requestOptions.preserveInput ?? false,
        ...(requestOptions.expectedConnectionId == null ? {} : { expectedConnectionId: requestOptions.expectedConnectionId }),
      };
      return noteActivity(invoke("serial_request", { args }));
    });
  }

  return {
    async requestAccess() {
      if (desktop) return true;
      // Only the browser preview knows this command: it asks the browser for a port.
      const previewCall = callCommand as unknown as (name: string) => Promise<unknown>;
      try {
        return (await previewCall("serial_request_access")) === true;
      } catch {
        return false;
      }
    },
    listPorts: () => invoke("serial_list_ports"),
    status: () => invoke("serial_status"),
    connect: (path) => queued(() => noteActivity(invoke("serial_connect", { path }))),
    disconnect: () => queued(() => invoke("serial_disconnect")),
    request,
    send: (command) => request(command, command === "QORVEX:PING" ? ["QORVEX:PONG"] : [], { timeoutMs: sendTimeoutMs }),
    waitResponse: (prefixes, timeoutMs) =>
      queued(() =>
        noteActivity(invoke("serial_wait_response", { prefixes: [...prefixes], timeoutMs: wholeTimeout(timeoutMs) })),
      ),
    lastActivityAt: () => lastActivity,
    onLinkFailure(listener) {
      // A wrapper per registration, so adding the same function twice needs two removals.
      const entry: LinkFailureListener = (error) => listener(error);
      listeners.add(entry);
      return () => {
        listeners.delete(entry);
      };
    },
    ota: {
      beginSession: () => invoke("serial_ota_begin_session"),
      endSession: () => invoke("serial_ota_end_session"),
      begin: (args) => invoke("serial_ota_begin", { args }),
      transfer: (args) => invoke("serial_ota_transfer", { args }),
      end: () => invoke("serial_ota_end"),
      abort: () => invoke("serial_ota_abort"),
    },
  };
}

// The one client of the page; the browser preview offers the practice port besides.
export const serialClient: SerialClient = isDesktop ? createSerialClient() : withPracticePort(createSerialClient());
