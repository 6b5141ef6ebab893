// The page a document client's tests run in: fake timers at a fixed moment, the console's
// errors caught, and writes that succeed unless a test scripts otherwise.
import { afterEach, beforeEach, vi } from "vitest";
import { native } from "./desktop";

// Installs the page around each test of the file; the getter gives the caught console errors.
export function onDocumentPage(): () => ReturnType<typeof vi.spyOn> {
  let consoleError: ReturnType<typeof vi.spyOn>;
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-01T10:00:00.750Z"));
    consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
    native.answer("kv_set", null).answer("kv_remove", null);
  });
  afterEach(() => {
    native.reset();
    consoleError.mockRestore();
  });
  return () => consoleError;
}

// Every write sent so far: [kv_set, [key, text]] or [kv_remove, key].
export function sentWrites(): Array<[string, unknown]> {
  return native.calls
    .filter((c) => c.command === "kv_set" || c.command === "kv_remove")
    .map((c) => [c.command, c.command === "kv_set" ? [c.args.key, c.args.value] : c.args.key]);
}
