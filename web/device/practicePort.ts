// The practice port of the browser preview, as a serial client around the real one: the
// port list carries it, and while it is the connected port every line is answered here, at
// once, as a device that takes every line would answer it. Proof requests get no answer: a
// practice device holds no device key.
import type { SerialPortEntry, SerialStatus } from "../core/commands";
import { DeviceCommands } from "./deviceCommands";
import { isPracticePort, PRACTICE_PORT } from "./deviceStore";
import type { RequestOptions, SerialClient } from "./serialClient";

export const PRACTICE_DEVICE_ID = "QORVEX-PRACTICE";
export const PRACTICE_INFO_REPLY =
  `QORVEX:INFO:fw=1.0.0;hw=qorvex-practice;chip=esp32-s3;app=qorvex;build=practice;proto=7;id=${PRACTICE_DEVICE_ID};` +
  "slot=ota_0;nextSlot=ota_1;bootState=valid;caps=reboot";

const pong = "QORVEX:PONG";
const proofLines = ["QORVEX:PAIR_PROOF:", "QORVEX:CLOUD_PROOF:"];

// What the practice device says to one line: its information, a pong, nothing for a proof
// or a line that expects no reply, else the first reply the caller waits for.
export function practiceReply(command: string, prefixes: readonly string[]): string | null {
  if (command === DeviceCommands.info.raw) return PRACTICE_INFO_REPLY;
  if (command === DeviceCommands.ping.raw) return pong;
  if (proofLines.some((line) => command.startsWith(line))) return null;
  return prefixes[0] ?? null;
}

export function withPracticePort(client: SerialClient): SerialClient {
  // The connection id of the practice link while it is up, else null.
  let practiceLink: number | null = null;
  let lastConnection = 0;
  let lastActivity = 0;
  const answered = <T>(value: T): T => {
    lastActivity = Date.now();
    return value;
  };

  return {
    requestAccess: () => client.requestAccess(),
    onLinkFailure: (listener) => client.onLinkFailure(listener),
    ota: client.ota,
    async listPorts(): Promise<SerialPortEntry[]> {
      const ports = await client.listPorts().catch(() => []);
      return [...ports.filter((port) => !isPracticePort(port.path)), { ...PRACTICE_PORT }];
    },
    async status(): Promise<SerialStatus> {
      if (practiceLink === null) return client.status();
      return {
        connected: true,
        path: PRACTICE_PORT.path,
        connectionId: practiceLink,
        otaActive: false,
        evidence: `port=${PRACTICE_PORT.path}; connection=${practiceLink}; practice=true`,
      };
    },
    async connect(path) {
      if (!isPracticePort(path)) {
        practiceLink = null;
        const link = await client.connect(path);
        lastConnection = Math.max(lastConnection, link.connectionId);
        return link;
      }
      practiceLink = ++lastConnection;
      return answered({ connectionId: practiceLink, response: pong });
    },
    async disconnect() {
      if (practiceLink === null) return client.disconnect();
      practiceLink = null;
      return null;
    },
    async request(command: string, prefixes: string[], options: RequestOptions) {
      if (practiceLink === null) return client.request(command, prefixes, options);
      const reply = practiceReply(command, prefixes);
      return reply === null ? null : answered(reply);
    },
    async send(command) {
      if (practiceLink === null) return client.send(command);
      return command === DeviceCommands.ping.raw ? answered(pong) : null;
    },
    async waitResponse(prefixes, timeoutMs) {
      if (practiceLink === null) return client.waitResponse(prefixes, timeoutMs);
      return null;
    },
    lastActivityAt: () => Math.max(lastActivity, client.lastActivityAt()),
  };
}
