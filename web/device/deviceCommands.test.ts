import { describe, expect, it } from "vitest";
import { DeviceCommands, type DeviceCommand } from "./deviceCommands";

const session = { duration: 1500.9, deviceDisplayTitleSnapshot: "Write: the\nreport", taskId: "ab12-cd", distractionCount: 2 };

describe("DeviceCommands", () => {
  it.each<[string, DeviceCommand, string, string]>([
    ["idle", DeviceCommands.idle, "QORVEX:NORMAL", "normal"],
    ["ping", DeviceCommands.ping, "QORVEX:PING", "normal"],
    ["info", DeviceCommands.info, "QORVEX:INFO?", "normal"],
    ["prepareUpdate", DeviceCommands.prepareUpdate, "QORVEX:PREPARE_UPDATE", "normal"],
    ["readBooks", DeviceCommands.readBooks, "QORVEX:READ_BOOKS", "happy"],
    ["drinkWater", DeviceCommands.drinkWater, "QORVEX:DRINK_WATER", "happy"],
    ["walking", DeviceCommands.walking, "QORVEX:WALKING", "happy"],
    [
      "sleepSchedule",
      DeviceCommands.sleepSchedule({ enabled: true, sleepMinute: 1380, wakeMinute: 420 }, new Date(2026, 0, 5, 21, 7, 42)),
      "QORVEX:SLEEP_SCHEDULE:1:1380:420:1267:42",
      "normal",
    ],
    [
      "sleepSchedule switched off at midnight",
      DeviceCommands.sleepSchedule({ enabled: false, sleepMinute: 0, wakeMinute: 0 }, new Date(2026, 0, 5, 0, 0, 0)),
      "QORVEX:SLEEP_SCHEDULE:0:0:0:0:0",
      "normal",
    ],
    ["happy", DeviceCommands.happy, "QORVEX:HAPPY", "happy"],
    ["angry", DeviceCommands.angry, "QORVEX:ANGRY", "warning"],
    ["instagramDetected", DeviceCommands.instagramDetected, "QORVEX:INSTAGRAM_DETECTED", "warning"],
    ["write", DeviceCommands.write, "QORVEX:WRITE", "normal"],
    ["writeStop", DeviceCommands.writeStop, "QORVEX:WRITE_STOP", "normal"],
    ["taskAdded", DeviceCommands.taskAdded({ deviceDisplayTitle: "Buy milk" }), "QORVEX:TASK_ADD:Buy milk", "happy"],
    [
      "taskAdded with separators in the title",
      DeviceCommands.taskAdded({ deviceDisplayTitle: "a:b\nc|d" }),
      "QORVEX:TASK_ADD:a b c d",
      "happy",
    ],
    [
      "taskAdded with a long title",
      DeviceCommands.taskAdded({ deviceDisplayTitle: "abcdefghijklmnopqrstuvwxyz" }),
      "QORVEX:TASK_ADD:abcdefghijklmnopqrstuvw...",
      "happy",
    ],
    ["delete without a task", DeviceCommands.delete(), "QORVEX:DELETE", "warning"],
    ["delete with a task", DeviceCommands.delete({ deviceDisplayTitle: "Old: item" }), "QORVEX:TASK_DELETE:Old item", "warning"],
    ["taskDone", DeviceCommands.taskDone({ deviceDisplayTitle: "Run" }), "QORVEX:TASK_DONE:Run", "happy"],
    ["focusStart", DeviceCommands.focusStart(session), "QORVEX:FOCUS_START:1500:1500:0:Write the report::0:0", "focus"],
    ["focusTick", DeviceCommands.focusTick(1499.2, 0.456), "QORVEX:FOCUS_TICK:1499:45", "focus"],
    ["focusTick past the end", DeviceCommands.focusTick(-3, 1.7), "QORVEX:FOCUS_TICK:0:100", "focus"],
    ["focusTick without a progress", DeviceCommands.focusTick(10, Number.NaN), "QORVEX:FOCUS_TICK:10:0", "focus"],
    ["focusPause", DeviceCommands.focusPause, "QORVEX:FOCUS_PAUSE:manual", "paused"],
    ["focusResume", DeviceCommands.focusResume(600, 0.6), "QORVEX:FOCUS_RESUME:600:60", "focus"],
    ["focusCompleted", DeviceCommands.focusCompleted(session, 1490.7), "QORVEX:FOCUS_DONE:AB12-CD:1490:2:0", "happy"],
    [
      "focusCompleted without a task",
      DeviceCommands.focusCompleted({ ...session, taskId: null }, -4),
      "QORVEX:FOCUS_DONE::0:2:0",
      "happy",
    ],
    ["pomodoroFinish", DeviceCommands.pomodoroFinish(4), "QORVEX:POMO_FINISH:4", "happy"],
    ["cancelled", DeviceCommands.cancelled("ab12"), "QORVEX:FOCUS_CANCELLED:AB12", "normal"],
    ["cancelled without a task", DeviceCommands.cancelled(null), "QORVEX:FOCUS_CANCELLED:", "normal"],
    ["previewIdle", DeviceCommands.previewIdle, "QORVEX:PREVIEW:IDLE", "normal"],
    ["previewWrite", DeviceCommands.previewWrite, "QORVEX:PREVIEW:WRITE", "normal"],
    ["previewMilestone by default", DeviceCommands.previewMilestone(), "QORVEX:PREVIEW:MILESTONE:3", "happy"],
    ["previewMilestone below 1", DeviceCommands.previewMilestone(0), "QORVEX:PREVIEW:MILESTONE:1", "happy"],
    ["previewMilestone 5", DeviceCommands.previewMilestone(5), "QORVEX:PREVIEW:MILESTONE:5", "happy"],
    ["previewDone", DeviceCommands.previewDone, "QORVEX:PREVIEW:DONE", "happy"],
    ["previewDrinkWater", DeviceCommands.previewDrinkWater, "QORVEX:PREVIEW:DRINK_WATER", "happy"],
    ["previewReadBooks", DeviceCommands.previewReadBooks, "QORVEX:PREVIEW:READ_BOOKS", "happy"],
    ["previewWalking", DeviceCommands.previewWalking, "QORVEX:PREVIEW:WALKING", "happy"],
  ])("%s", (_entry, command, raw, mood) => {
    expect(command).toEqual({ raw, mood });
  });

  it("keeps the field count of a line whatever the title holds", () => {
    const titles = ["a:b:c", "line\r\nbreak", "pipe|s", "::::", ""];
    for (const t of titles) {
      const started = DeviceCommands.focusStart({ ...session, deviceDisplayTitleSnapshot: t }).raw;
      expect(started.split(":")).toHaveLength(9);
      expect(started).not.toMatch(/[\r\n|]/);
    }
  });

  // Each builder with a hostile number in every numeric argument, and the range of each
  // numeric field of its line, by the field's place among the line's ":"-separated fields.
  const hostile = [1e308, -1e308, 1e21, 2 ** 53 + 0.5, Number.NaN, Number.POSITIVE_INFINITY, Number.NEGATIVE_INFINITY, -0.5, 1439.6];
  const at = new Date(2026, 0, 5, 23, 59, 59);
  const minute: [number, number] = [0, 1439];
  const second: [number, number] = [0, 59];
  const planned: [number, number] = [0, 14400];
  const percent: [number, number] = [0, 100];
  const counted: [number, number] = [0, 2147483647];
  const numericLines: [string, (n: number) => DeviceCommand, Record<number, [number, number]>][] = [
    [
      "sleepSchedule",
      (n) => DeviceCommands.sleepSchedule({ enabled: true, sleepMinute: n, wakeMinute: n }, at),
      { 2: [1, 1], 3: minute, 4: minute, 5: minute, 6: second },
    ],
    [
      "sleepSchedule at an invalid time",
      (n) => DeviceCommands.sleepSchedule({ enabled: false, sleepMinute: n, wakeMinute: 0 }, new Date(Number.NaN)),
      { 2: [0, 0], 3: minute, 4: minute, 5: minute, 6: second },
    ],
    ["focusStart", (n) => DeviceCommands.focusStart({ ...session, duration: n }), { 2: planned, 3: planned, 4: [0, 0], 7: [0, 0], 8: [0, 0] }],
    ["focusTick", (n) => DeviceCommands.focusTick(n, n), { 2: planned, 3: percent }],
    ["focusResume", (n) => DeviceCommands.focusResume(n, n), { 2: planned, 3: percent }],
    [
      "focusCompleted",
      (n) => DeviceCommands.focusCompleted({ ...session, distractionCount: n }, n),
      { 3: planned, 4: counted, 5: [0, 0] },
    ],
    ["pomodoroFinish", (n) => DeviceCommands.pomodoroFinish(n), { 2: counted }],
    ["previewMilestone", (n) => DeviceCommands.previewMilestone(n), { 3: [1, 2147483647] }],
  ];
  it.each(numericLines)("%s sends whole numbers in range whatever it is given", (_entry, build, ranges) => {
    for (const value of hostile) {
      const fields = build(value).raw.split(":");
      for (const [place, [least, most]] of Object.entries(ranges)) {
        const field = fields[Number(place)];
        expect(field, `${value}`).toMatch(/^\d+$/);
        expect(Number(field), `${value}`).toBeGreaterThanOrEqual(least);
        expect(Number(field), `${value}`).toBeLessThanOrEqual(most);
      }
    }
  });

  it("sends the stored sleep minutes the page shows", () => {
    const raw = DeviceCommands.sleepSchedule({ enabled: false, sleepMinute: 1380, wakeMinute: 1e308 }, new Date(2026, 0, 5, 4, 5, 8)).raw;
    expect(raw).toBe("QORVEX:SLEEP_SCHEDULE:0:1380:1439:245:8");
    expect(DeviceCommands.sleepSchedule({ enabled: true, sleepMinute: 1380.6, wakeMinute: -3 }, new Date(2026, 0, 5, 4, 5, 8)).raw).toBe(
      "QORVEX:SLEEP_SCHEDULE:1:1381:0:245:8",
    );
  });

  it("shares fixed entries that nobody can change", () => {
    expect(Object.isFrozen(DeviceCommands.happy)).toBe(true);
  });
});
