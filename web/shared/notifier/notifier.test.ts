import { describe, expect, it } from "vitest";
import { translate as translateText } from "../texts/textTable";
import { type Language } from "../texts/language";
import { asCall } from "../../test/fakeCall";
import { createNotifier, type Notifier } from "./notifier";

interface Fixture {
  notificationsEnabled?: boolean;
  // The answer of notifications_allowed, or an Error when the command fails.
  allowed?: boolean | Error | null;
  notifyFails?: boolean;
  language?: Language;
}

function setUp(fixture: Fixture = {}) {
  const calls: { command: string; args?: Record<string, unknown> }[] = [];
  const language = fixture.language ?? "uz";
  const notifier = createNotifier({
    call: asCall(async (command, args) => {
      calls.push({ command, args });
      if (command === "notifications_allowed") {
        const answer = fixture.allowed ?? true;
        if (answer instanceof Error) throw "Command notifications_allowed not found";
        return answer;
      }
      if (command === "notify" && fixture.notifyFails) throw "NOTIFICATION_FAILED: Windows API error: Element not found. (0x80070490)";
      return null;
    }),
    on: () => () => undefined,
    notificationsEnabled: () => fixture.notificationsEnabled ?? true,
    translate: (key, ...args) => translateText(language, key, ...args),
  });
  const toasts = () => calls.filter((c) => c.command === "notify").map((c) => c.args);
  return { notifier, calls, toasts };
}

type Operation = [name: string, run: (n: Notifier) => Promise<unknown>];

const operations: Record<string, Operation> = {
  focus: ["focusCompleted", (n) => n.focusCompleted("Write report", 3)],
  firmware: ["firmwareAvailable", (n) => n.firmwareAvailable("2.3.0")],
  habit: ["habitReminder", (n) => n.habitReminder("read_books", "en")],
  test: ["test", (n) => n.test()],
  tray: ["trayHint", (n) => n.trayHint()],
};

describe("which toasts show", () => {
  // operation, notifications enabled in the settings, allowed by the system, shown, result
  it.each([
    ["focus", true, true, true, undefined],
    ["focus", false, true, false, undefined],
    ["firmware", true, true, true, undefined],
    ["firmware", false, true, false, undefined],
    ["habit", false, true, true, true],
    ["habit", true, false, false, false],
    ["habit", true, new Error(), true, true],
    ["habit", true, null, true, true],
    ["test", false, false, true, true],
    ["tray", false, false, true, true],
  ] as const)("%s with settings on %s and system %s: shown %s", async (op, enabled, allowed, shown, result) => {
    const { notifier, toasts } = setUp({ notificationsEnabled: enabled, allowed });
    const [, run] = operations[op];
    expect(await run(notifier)).toBe(result);
    expect(toasts()).toHaveLength(shown ? 1 : 0);
  });

  it.each(["habit", "test", "tray"])("%s resolves false when notify fails", async (op) => {
    const { notifier, toasts } = setUp({ notifyFails: true });
    expect(await operations[op][1](notifier)).toBe(false);
    expect(toasts()).toHaveLength(1);
  });

  it.each(["focus", "firmware"])("%s swallows a failing notify", async (op) => {
    const { notifier } = setUp({ notifyFails: true });
    await expect(operations[op][1](notifier)).resolves.toBeUndefined();
  });

  it("a habit reminder blocked by the system never calls notify", async () => {
    const { notifier, calls } = setUp({ allowed: false });
    expect(await notifier.habitReminder("walking", "uz")).toBe(false);
    expect(calls.map((c) => c.command)).toEqual(["notifications_allowed"]);
  });

  it.each([
    [true, true],
    [false, false],
    [new Error(), true],
  ] as const)("allowed() with the system answering %s is %s", async (answer, expected) => {
    const { notifier } = setUp({ allowed: answer });
    expect(await notifier.allowed()).toBe(expected);
  });
});

describe("what each toast says", () => {
  const en = (key: string, ...args: (string | number)[]) => translateText("en", key, ...args);
  const uz = (key: string, ...args: (string | number)[]) => translateText("uz", key, ...args);

  it("the focus toast is silent, tagged focus and offers the focus page", async () => {
    const { notifier, toasts } = setUp({ language: "en" });
    await notifier.focusCompleted("Write report", 3);
    expect(toasts()).toEqual([
      {
        title: en("notify.focusTitle"),
        body: en("notify.focusBody", "Write report", 3),
        tag: "focus",
        actions: [{ id: "open-focus", label: en("notify.openFocus") }],
        silent: true,
      },
    ]);
    expect(toasts()[0]!.body).toContain("Write report");
    expect(toasts()[0]!.body).toContain("3");
  });

  it("the firmware toast carries the version in its tag and body", async () => {
    const { notifier, toasts } = setUp({ language: "uz" });
    await notifier.firmwareAvailable("2.3.0");
    expect(toasts()).toEqual([
      { title: uz("notify.firmwareTitle"), body: uz("notify.firmwareBody", "2.3.0"), tag: "firmware-2.3.0", actions: [], silent: false },
    ]);
    expect(toasts()[0]!.body).toContain("2.3.0");
  });

  it("a reminder asked for in English is English while the program runs in Uzbek", async () => {
    const { notifier, toasts } = setUp({ language: "uz" });
    await notifier.habitReminder("read_books", "en");
    expect(toasts()).toEqual([
      {
        title: en("habit.read_books"),
        body: en("habits.body.read_books"),
        tag: "habit:read_books",
        actions: [
          { id: "habit-done:read_books", label: en("notify.habitDone") },
          { id: "dismiss", label: en("notify.later") },
        ],
        silent: false,
      },
    ]);
    expect(en("notify.habitDone")).not.toBe(uz("notify.habitDone"));
  });

  it("the test toast is titled with the product name in every language", async () => {
    const { notifier, toasts } = setUp({ language: "ru" });
    await notifier.test();
    expect(toasts()).toEqual([
      { title: "Qorvex", body: translateText("ru", "win.testNotificationBody"), tag: "test", actions: [], silent: false },
    ]);
  });

  it("the tray hint is silent", async () => {
    const { notifier, toasts } = setUp({ language: "en" });
    await notifier.trayHint();
    expect(toasts()).toEqual([
      { title: en("shell.trayTitle"), body: en("shell.trayBody"), tag: "tray", actions: [], silent: true },
    ]);
  });

  it("button ids and labels are safe for the toast document", () => {
    // The native side inserts them unescaped between single quotes.
    for (const language of ["uz", "en", "ru"] as const) {
      for (const key of ["notify.habitDone", "notify.later", "notify.openFocus"]) {
        expect(translateText(language, key)).not.toMatch(/['<&]/);
      }
    }
  });
});
