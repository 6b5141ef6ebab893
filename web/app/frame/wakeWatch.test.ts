import { describe, expect, it, vi } from "vitest";
import { emptyLinks } from "../../shared/feature/frameLinks";
import { afterWake, WAKE_TICK_MS, wakeWatch, type WakeClock } from "./wakeWatch";

function manualClock() {
  let now = 1_000_000;
  let tick: (() => void) | null = null;
  const clock: WakeClock = {
    now: () => now,
    setInterval: (callback, ms) => {
      expect(ms).toBe(WAKE_TICK_MS);
      tick = callback;
      return 1;
    },
    clearInterval: () => {
      tick = null;
    },
  };
  // The next tick arrives `gap` milliseconds after the previous one.
  const tickAfter = (gap: number) => {
    now += gap;
    tick?.();
  };
  return { clock, tickAfter, running: () => tick !== null };
}

describe("wakeWatch", () => {
  it.each([
    [5000, false],
    [14_900, false],
    [14_999, false],
    [15_000, true],
    [3_600_000, true],
  ])("a gap of %d ms between ticks counts as a wake: %s", (gap, woke) => {
    const { clock, tickAfter } = manualClock();
    const onWake = vi.fn();
    wakeWatch(onWake, clock);
    tickAfter(5000);
    tickAfter(gap);
    expect(onWake).toHaveBeenCalledTimes(woke ? 1 : 0);
  });

  it("measures each gap from the tick before it", () => {
    const { clock, tickAfter } = manualClock();
    const onWake = vi.fn();
    wakeWatch(onWake, clock);
    for (let i = 0; i < 5; i += 1) tickAfter(10_000);
    expect(onWake).not.toHaveBeenCalled();
  });

  it("stops watching", () => {
    const { clock, running } = manualClock();
    const stop = wakeWatch(vi.fn(), clock);
    stop();
    expect(running()).toBe(false);
  });
});

describe("afterWake", () => {
  it("checks the device link, the guard and the reminders, even when one of them fails", () => {
    const links = emptyLinks();
    const order: string[] = [];
    links.device = {
      connection: { getState: () => ({ connectionState: "connected" }), subscribe: () => () => undefined },
      validateConnectionAfterWake: () => {
        order.push("device");
        throw new Error("port gone");
      },
    };
    links.guard = { invalidate: () => order.push("guard") };
    links.habitReminders = { setAsleep: (asleep) => order.push(`asleep ${asleep}`) };
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    afterWake(links);
    expect(order).toEqual(["device", "guard", "asleep false"]);
    error.mockRestore();
  });

  it("does nothing for features not in the program", () => {
    expect(() => afterWake(emptyLinks())).not.toThrow();
  });
});
