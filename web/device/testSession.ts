// A device session for tests: the scripted serial client, documents in memory, a diagnostics
// log to read, a heartbeat that counts, and events the test sends by hand.
import { vi } from "vitest";
import type { KvDocumentClient } from "../core/documents";
import { DeviceSession } from "./deviceSession";
import { firmwareInfo } from "./testFirmwareInfo";
import { FakeSerialClient, port } from "./testSerialClient";

export const INFO_REPLY = "QORVEX:INFO:fw=1.4.0;hw=esp32s3-amoled-1.64;proto=11;build=;chip=esp32s3;app=qorvex;id=QX-01";

export class MemoryDocuments implements Pick<KvDocumentClient, "load" | "save"> {
  readonly texts = new Map<string, string>();
  readonly saves: Array<[string, string]> = [];

  load<T>(key: string, fallback: () => T, validate: (value: unknown) => T = (value) => value as T): T {
    const text = this.texts.get(key);
    if (text === undefined) return fallback();
    try {
      return validate(JSON.parse(text));
    } catch {
      return fallback();
    }
  }

  save(key: string, value: unknown): void {
    const text = JSON.stringify(value);
    this.texts.set(key, text);
    this.saves.push([key, text]);
  }
}

export function makeSession() {
  const client = new FakeSerialClient();
  client.answer("QORVEX:INFO?", INFO_REPLY);
  const documents = new MemoryDocuments();
  const logs: Array<[string, unknown]> = [];
  const handlers = new Map<string, (payload: unknown) => void>();
  const session = new DeviceSession({
    client,
    documents,
    log: (event, data) => logs.push([event, data]),
    listen: (name, handler) => {
      handlers.set(name, handler);
      return () => handlers.delete(name);
    },
  });
  const heartbeat = { connectionChanged: vi.fn(), stop: vi.fn() };
  session.attachHeartbeat(heartbeat);
  const events = (name: string) => logs.filter(([event]) => event === name).map(([, data]) => data);
  const emit = (name: string, payload: unknown) => handlers.get(name)?.(payload);
  return { session, client, documents, logs, events, heartbeat, emit, handlers };
}

// A session already connected to "COM5" (connection 1), its information read.
export async function connectedSession(infoFields: Parameters<typeof firmwareInfo>[0] = {}) {
  const made = makeSession();
  made.client.ports = [port("COM5")];
  await made.session.refreshPorts();
  await made.session.connectSelectedPortAndWait();
  if (Object.keys(infoFields).length > 0) {
    made.session.patchDeviceSnapshot({ firmwareInfo: firmwareInfo(infoFields) });
  }
  return made;
}
