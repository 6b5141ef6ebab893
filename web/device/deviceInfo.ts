// The device's answer to "QORVEX:INFO?": a list of key=value pairs after "QORVEX:INFO:".
// A reply that names a key twice is void as a whole, since there is no telling which value
// the device meant.

export interface FirmwareInfo {
  firmwareVersion: string;
  hardwareModel: string;
  protocolVersion: number;
  build: string;
  buildNumber: number | null;
  chip: string;
  app: string;
  deviceId: string | null;
  activeSlot: string | null;
  nextSlot: string | null;
  otaSpace: number | null;
  securityVersion: number | null;
  bootState: string | null;
  otaState: string | null;
  otaWindow: number | null;
  // Comma-separated capability names.
  capabilities: string | null;
}

const infoPrefix = "QORVEX:INFO:";

function readPairs(text: string): Map<string, string> | null {
  const pairs = new Map<string, string>();
  for (const piece of text.split(";")) {
    const equals = piece.indexOf("=");
    if (equals <= 0) continue;
    const key = piece.slice(0, equals);
    if (pairs.has(key)) return null;
    pairs.set(key, piece.slice(equals + 1));
  }
  return pairs;
}

function readInteger(value: string | undefined): number | null {
  return value !== undefined && /^-?[0-9]+$/.test(value) ? Number.parseInt(value, 10) : null;
}

// The reply's information, or null when the reply holds none or is void.
export function parseDeviceInfo(reply: string): FirmwareInfo | null {
  const start = reply.indexOf(infoPrefix);
  if (start < 0) return null;
  const pairs = readPairs(reply.slice(start + infoPrefix.length));
  if (!pairs) return null;

  const required = (key: string) => {
    const value = pairs.get(key);
    return value ? value : null;
  };
  const text = (key: string) => pairs.get(key) ?? null;
  const firmwareVersion = required("fw");
  const hardwareModel = required("hw");
  const chip = required("chip");
  const app = required("app");
  const build = pairs.get("build");
  const protocolVersion = readInteger(pairs.get("proto"));
  if (!firmwareVersion || !hardwareModel || !chip || !app || build === undefined || protocolVersion === null) {
    return null;
  }
  return {
    firmwareVersion,
    hardwareModel,
    protocolVersion,
    build,
    buildNumber: readInteger(pairs.get("buildNumber")),
    chip,
    app,
    deviceId: text("id"),
    activeSlot: text("slot"),
    nextSlot: text("nextSlot"),
    otaSpace: readInteger(pairs.get("otaSpace")),
    securityVersion: readInteger(pairs.get("securityVersion")),
    bootState: text("bootState"),
    otaState: text("otaState"),
    otaWindow: readInteger(pairs.get("otaWindow")),
    capabilities: text("caps"),
  };
}
