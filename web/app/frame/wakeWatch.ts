// Notices that the computer slept: timers stop during sleep, so a tick that comes much later
// than planned means the machine woke up. The device link, the focus guard and the habit
// reminders then check the world again.
import { frameLinks, type FrameLinks } from "../../shared/feature/frameLinks";

export const WAKE_TICK_MS = 5000;
export const WAKE_GAP_MS = 15000;

export interface WakeClock {
  now(): number;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const browserClock: WakeClock = {
  now: () => Date.now(),
  setInterval: (callback, ms) => setInterval(callback, ms),
  clearInterval: (handle) => clearInterval(handle as ReturnType<typeof setInterval>),
};

// Calls onWake after each sleep; returns the function that stops watching.
export function wakeWatch(onWake: () => void, clock: WakeClock = browserClock): () => void {
  let previous = clock.now();
  const handle = clock.setInterval(() => {
    const now = clock.now();
    const gap = now - previous;
    previous = now;
    if (gap >= WAKE_GAP_MS) onWake();
  }, WAKE_TICK_MS);
  return () => clock.clearInterval(handle);
}

// What a wake sets going, for whichever of the features are linked.
export function afterWake(links: FrameLinks = frameLinks()): void {
  const steps = [
    () => links.device?.validateConnectionAfterWake(),
    () => links.guard?.invalidate(),
    () => links.habitReminders?.setAsleep(false),
  ];
  for (const step of steps) {
    try {
      step();
    } catch (error) {
      // one feature failing must not keep the others from waking up
      console.error("Qorvex could not resume a feature after sleep", error);
    }
  }
}
