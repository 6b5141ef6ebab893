import { afterAll, describe, expect, it } from "vitest";
import { local, makeTask } from "../testTasks";
import {
  dayForPreset,
  editorResult,
  initialEditorValues,
  settleDuration,
  typeDuration,
  type EditorValues,
} from "./editorValues";

const savedZone = process.env.TZ;
process.env.TZ = "Asia/Tashkent";
afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

// 2025-05-09 is a Friday.
const friday = local(2025, 5, 9, 15, 30);

function newValues(defaultDate: Date = new Date(friday)): EditorValues {
  return initialEditorValues({ id: 1, mode: "new", defaultDate }, friday);
}

describe("the plan presets", () => {
  it.each([
    ["Monday, uz", local(2025, 5, 5, 9), "uz", local(2025, 5, 8)],
    ["Thursday, ru", local(2025, 5, 8, 9), "ru", local(2025, 5, 11)],
    ["Friday, uz", friday, "uz", local(2025, 5, 11)],
    ["Friday, en (the week ends on Saturday)", friday, "en", local(2025, 5, 10)],
    ["Saturday, en", local(2025, 5, 10, 9), "en", local(2025, 5, 10)],
    ["Sunday, ru", local(2025, 5, 11, 22), "ru", local(2025, 5, 11)],
  ])("'this week' on %s stays within the week", (_name, now, language, expected) => {
    expect(dayForPreset("thisWeek", now, now, language)).toBe(expected);
  });

  it.each([
    ["today", local(2025, 5, 9)],
    ["tomorrow", local(2025, 5, 10)],
    ["custom", local(2025, 6, 1)],
    ["unscheduled", local(2025, 6, 1)],
  ] as const)("%s plans on its day and keeps the chosen one otherwise", (preset, expected) => {
    expect(dayForPreset(preset, local(2025, 6, 1), friday, "uz")).toBe(expected);
  });

  it.each([
    ["a task planned for today", local(2025, 5, 9), "today"],
    ["a task planned for tomorrow", local(2025, 5, 10), "tomorrow"],
    ["a task planned for next month", local(2025, 6, 12), "custom"],
    ["a task planned yesterday", local(2025, 5, 8), "custom"],
    ["an unscheduled task", null, "unscheduled"],
  ] as const)("%s opens with the preset %s", (_name, plannedDate, preset) => {
    const task = makeTask({ id: "t", title: "x", plannedDate });
    const values = initialEditorValues({ id: 1, mode: "edit", task }, friday);
    expect(values.preset).toBe(preset);
    expect(values.day).toBe(plannedDate ?? local(2025, 5, 9));
  });
});

describe("opening values", () => {
  it("start a new task empty, on its default day, at 25 minutes and the current time", () => {
    expect(newValues(new Date(local(2025, 5, 20)))).toMatchObject({
      title: "",
      preset: "custom",
      day: local(2025, 5, 20),
      hasTime: false,
      minute: 15 * 60 + 30,
      duration: 25,
      durationText: "25",
      tagChoice: "Deep Work",
      customTag: "",
      priority: "normal",
    });
  });

  it.each([
    ["a preset tag", { tag: "Study" }, { tagChoice: "Study", customTag: "" }],
    ["a tag of its own", { tag: "Garden" }, { tagChoice: "Custom", customTag: "Garden" }],
    ["an archived task", { status: "archived" }, { status: "open" }],
    ["a planned time", { plannedDate: local(2025, 5, 12), plannedTime: local(2025, 5, 12, 7, 45) }, { hasTime: true, minute: 465 }],
    ["45 minutes", { focusDurationSec: 2700 }, { duration: 45, durationText: "45" }],
  ])("of an edited task with %s", (_name, fields, expected) => {
    const task = makeTask({ id: "t", title: "x", ...fields });
    expect(initialEditorValues({ id: 1, mode: "edit", task }, friday)).toMatchObject(expected);
  });
});

describe("the duration field", () => {
  it.each([
    ["a number in range", "40", "40", 40],
    ["more than three digits", "12345", "123", 123],
    ["letters among digits", "4a5", "45", 45],
    ["a number above the range", "300", "300", 25],
    ["zero", "0", "0", 25],
    ["nothing", "", "", 25],
  ])("keeps %s as typed text and the duration only when in range", (_name, typed, text, duration) => {
    const values = typeDuration(newValues(), typed);
    expect([values.durationText, values.duration]).toEqual([text, duration]);
  });

  it.each([
    ["300", 240],
    ["0", 1],
    ["", 25],
    ["7", 7],
  ])("left with %j settles on %d", (typed, duration) => {
    const values = settleDuration(typeDuration(newValues(), typed));
    expect([values.duration, values.durationText]).toEqual([duration, String(duration)]);
  });
});

describe("the saved task", () => {
  it.each([
    ["a custom tag of spaces", { tagChoice: "Custom", customTag: "   " }, { tag: "Deep Work" }],
    ["a custom tag", { tagChoice: "Custom", customTag: " Garden " }, { tag: "Garden" }],
    ["unscheduled with a time", { preset: "unscheduled", hasTime: true }, { plannedDate: null, plannedTime: null }],
    ["a time", { hasTime: true, minute: 61 }, { plannedDate: local(2025, 5, 9), plannedTime: local(2025, 5, 9, 1, 1) }],
    ["a duration typed but not left", { durationText: "300", duration: 30 }, { durationMinutes: 240 }],
    ["a padded title", { title: "  Slides  " }, { title: "Slides" }],
  ] as const)("with %s", (_name, patch, expected) => {
    expect(editorResult({ ...newValues(), ...patch } as EditorValues)).toMatchObject(expected);
  });
});
