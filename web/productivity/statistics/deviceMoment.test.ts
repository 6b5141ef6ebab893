import { describe, expect, it } from "vitest";
import {
  deviceMetricText,
  deviceMomentFields,
  deviceMomentView,
  deviceUnitText,
  encodeMomentShow,
  isPresentationId,
  newPresentationId,
  parseMomentStatus,
  sanitizeDeviceText,
} from "./deviceMoment";
import { DEFAULT_PRIVACY, projectMoment, type MomentInput } from "./momentProjection";
import type { StatisticsSnapshot } from "./statisticsSnapshot";
import { snapshotWith } from "./testSnapshot";

const TOKEN = "0123456789abcdef0123456789abcdef";

function project(snapshot: StatisticsSnapshot, fields: Partial<MomentInput> = {}) {
  return projectMoment({
    momentId: "0F8E6C1A-3B2D-4C5E-9F70-112233445566",
    snapshot,
    template: 1,
    primaryMetricKey: "focusSeconds",
    supportingMetricKeys: ["tasks", "sessions"],
    themeId: 2,
    privacyOptions: { ...DEFAULT_PRIVACY, showName: true },
    reducedMotion: true,
    name: "Aziza",
    ...fields,
  });
}

function decodeFields(line: string): string[] {
  const payload = line.split(":").pop() ?? "";
  return new TextDecoder().decode(Uint8Array.from(atob(payload), (c) => c.charCodeAt(0))).split("|");
}

describe("sanitizeDeviceText", () => {
  it.each([
    ["O\u02BBzbek \u2013 yo\u2019l \u{1F680}", 63, "O'zbek - yo'l ?"],
    ["a|b\tc\u00A0d", 63, "a b c d"],
    ["1 h \u00B7 2 m \u2014 ok", 63, "1 h . 2 m - ok"],
    ["Привет ё Ѐ ѡ", 63, "Привет ё Ѐ ?"],
    ["é漢", 63, "??"],
    ["Ж".repeat(60), 95, "Ж".repeat(47)],
    ["abcdef", 3, "abc"],
    ["aЖ", 2, "a"],
  ])("%j in %s bytes is %j", (text, bytes, sanitized) => {
    expect(sanitizeDeviceText(text, bytes)).toBe(sanitized);
  });
});

describe("device fields", () => {
  it("write 90 focus minutes as a clock and say hours and minutes", () => {
    const projection = project(snapshotWith({ focusSeconds: 5400, tasks: 3, sessions: 2 }));
    expect([deviceMetricText(projection), deviceUnitText(projection)]).toEqual(["1:30", "hours · minutes"]);
    expect(deviceMomentFields(projection)).toEqual([
      "Daily win",
      "1:30~hours . minutes",
      "Focus time",
      "3~Tasks completed",
      "2~Focus sessions",
      "Mar 10, 2026",
      "",
      "Aziza",
    ]);
  });

  it("fall back on the supporting texts, the zero message, and cut the personal text to its bytes", () => {
    const projection = {
      ...project(snapshotWith({ focusSeconds: 0 })),
      supportingItems: [],
      supporting: ["a~b", "c"],
      personalText: "Ж".repeat(60),
    };
    const fields = deviceMomentFields(projection);
    expect(fields.slice(1, 5)).toEqual(["0~min", "Focus time", "a~b", "c"]);
    expect(fields[6]).toBe("No focus recorded today yet");
    expect(fields[7]).toBe("Ж".repeat(47));
  });

  it("replace a tilde inside a supporting item, so the device splits it once", () => {
    const projection = { ...project(snapshotWith({ focusSeconds: 60 })), supportingItems: [{ value: "1~2", label: "x~y" }] };
    expect(deviceMomentFields(projection)[3]).toBe("1 2~x y");
    expect(deviceMomentView(projection).supportingItems).toEqual([{ value: "1 2", label: "x y" }]);
  });

  it("rebuild the card as the device will show it", () => {
    const projection = project(snapshotWith({ focusSeconds: 5400, tasks: 3 }), { themeId: 1 });
    const view = deviceMomentView({ ...projection, title: "Bugun \u2013 natija\u{1F389}" });
    expect(view).toMatchObject({
      title: "Bugun - natija?",
      metricParts: [{ number: "1:30", unit: "hours . minutes" }],
      supportingItems: [{ value: "3", label: "Tasks completed" }],
      theme: 0,
      value: projection.value,
    });
  });
});

describe("the show line", () => {
  it("carries the card's numbers and its eight fields in base64", () => {
    const snapshot = snapshotWith({ focusSeconds: 5400, tasks: 3, sessions: 2 });
    const line = encodeMomentShow(project(snapshot), TOKEN);
    expect(line.split(":").slice(0, -1).join(":")).toBe(
      `QORVEX:MOMENT_SHOW:3:${TOKEN}:0f8e6c1a3b2d4c5e9f70112233445566:1:2:1:30:0:0:90`,
    );
    expect(line.split(":").pop()).toBe(
      btoa("Daily win|1:30~hours . minutes|Focus time|3~Tasks completed|2~Focus sessions|Mar 10, 2026||Aziza"),
    );
  });

  it("sends a habits card with its goal and the Pulse theme in place of Sprint", () => {
    const projection = project(snapshotWith({ habits: 3, habitTargets: 4 }), { template: 3, themeId: 2 });
    const line = encodeMomentShow(projection, TOKEN, 120);
    expect(line).toMatch(new RegExp(`^QORVEX:MOMENT_SHOW:3:${TOKEN}:[0-9a-f]{32}:3:0:1:120:3:4:0:`));
    expect(decodeFields(line).slice(0, 3)).toEqual(["Habits today", "3/4~", "Habit targets"]);
  });

  it.each([
    ["a card without a value", {}, TOKEN, 30, "invalid"],
    ["a presentation id in capitals", { focusSeconds: 60 }, TOKEN.toUpperCase(), 30, "invalid"],
    ["a short presentation id", { focusSeconds: 60 }, "abc", 30, "invalid"],
    ["0 seconds", { focusSeconds: 60 }, TOKEN, 0, "invalid"],
    ["121 seconds", { focusSeconds: 60 }, TOKEN, 121, "invalid"],
    ["1.5 seconds", { focusSeconds: 60 }, TOKEN, 1.5, "invalid"],
  ])("refuses %s", (_name, values, token, seconds, error) => {
    expect(() => encodeMomentShow(project(snapshotWith(values)), token, seconds)).toThrow(error);
  });

  it("refuses a moment id that would break the line", () => {
    const projection = { ...project(snapshotWith({ focusSeconds: 60 })), momentId: "a:b" };
    expect(() => encodeMomentShow(projection, TOKEN)).toThrow("invalid");
  });

  it("refuses a metric too long for its field, and a line over 1536 bytes", () => {
    const projection = project(snapshotWith({ tasks: 5 }), { primaryMetricKey: "tasks" });
    expect(() => encodeMomentShow({ ...projection, metricParts: [{ number: "9".repeat(40), unit: "x".repeat(23) }] }, TOKEN)).toThrow("tooLong");
    expect(() => encodeMomentShow({ ...projection, metricParts: [{ number: "9".repeat(40), unit: "x".repeat(22) }] }, TOKEN)).not.toThrow();
    // Fields are cut to their bytes, so only the eight together can reach the limit with
    // multi-byte text: they cannot, which this checks stays so.
    const longest = { ...projection, title: "Ж".repeat(100), unit: "Ж".repeat(100), personalText: "Ж".repeat(100), period: "Ж".repeat(100) };
    expect(encodeMomentShow(longest, TOKEN).length + 1).toBeLessThanOrEqual(1536);
  });
});

describe("status replies", () => {
  it.each([
    [`QORVEX:MOMENT:${TOKEN}:RENDERED`, "RENDERED"],
    [`QORVEX:MOMENT:${TOKEN}:EXPIRED`, "EXPIRED"],
  ])("reads %s", (reply, status) => {
    expect(parseMomentStatus(reply, TOKEN)).toBe(status);
  });

  it.each([
    [null, "stale"],
    [`QORVEX:MOMENT:${"f".repeat(32)}:RENDERED`, "stale"],
    [`QORVEX:MOMENT:${TOKEN}:SHOWING`, "rejected:SHOWING"],
    [`QORVEX:MOMENT:${TOKEN}:`, "rejected:"],
  ])("refuses %s with %s", (reply, error) => {
    expect(() => parseMomentStatus(reply, TOKEN)).toThrow(new Error(error));
  });

  it("makes presentation ids of 32 lower-case hex digits", () => {
    const id = newPresentationId();
    expect(isPresentationId(id)).toBe(true);
    expect(id).not.toBe(newPresentationId());
    expect(isPresentationId(`${id.slice(1)}G`)).toBe(false);
  });
});
