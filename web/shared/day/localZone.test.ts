import { afterEach, describe, expect, it, vi } from "vitest";

// The zone the page runs in here; the engine names it so when asked.
const ZONE = "Asia/Tashkent";
const page = globalThis as Record<string, unknown>;
const savedZone = process.env.TZ;

afterEach(() => {
  delete page.__QORVEX_NATIVE__;
  delete page.qt;
  vi.restoreAllMocks();
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

async function zoneModule(timeZone: unknown) {
  process.env.TZ = ZONE;
  page.__QORVEX_NATIVE__ = { label: "main", timeZone };
  page.qt = { webChannelTransport: {} };
  vi.resetModules();
  return import("./calendarMath");
}

describe("the local time zone's name", () => {
  it.each<[string, unknown, string, boolean]>([
    ["the program's name", "Asia/Tashkent", "Asia/Tashkent", false],
    ["the program's name in the engine's older spelling", "Asia/Kolkata", "Asia/Calcutta", false],
    ["every spelling of UTC as UTC", "Etc/UTC", "UTC", false],
    ["a name with a sign", "Etc/GMT+5", "Etc/GMT+5", false],
    ["no name: the engine's", undefined, ZONE, true],
    ["a path: the engine's", "../../etc/passwd", ZONE, true],
    ["a rule: the engine's", "<+05>-5", ZONE, true],
    ["not text: the engine's", 7, ZONE, true],
  ])("%s", async (_case, handedIn, name, asksEngine) => {
    const calendar = await zoneModule(handedIn);
    const made = vi.spyOn(Intl, "DateTimeFormat");
    expect(calendar.localTimeZoneIdentifier()).toBe(name);
    expect(made.mock.calls.length > 0).toBe(asksEngine);
  });

  it("asks the engine once the system's zone has changed since the start", async () => {
    const calendar = await zoneModule("Asia/Tashkent");
    expect(calendar.localTimeZoneIdentifier()).toBe("Asia/Tashkent");
    process.env.TZ = "America/New_York";
    expect(calendar.localTimeZoneIdentifier()).toBe("America/New_York");
  });
});
