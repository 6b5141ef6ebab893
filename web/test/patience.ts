import { vi } from "vitest";

// How long a test waits for what the page does by itself (a module loaded, a render after a
// promise, a save in a worker's time): long enough for a busy machine, which CI may be; vitest's
// and the testing library's own limit is 1 s. A wait ends as soon as its check holds, so a
// passing run waits no longer for it.
export const PATIENCE_MS = 20_000;

// vi.waitFor with that limit; under fake timers it still moves them by its interval per check.
export function waitFor<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: PATIENCE_MS });
}
