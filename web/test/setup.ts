// Shared set-up of the Vitest runs (jsdom).
import { afterEach, vi } from "vitest";
import { cleanup } from "@testing-library/react";

// The browser preview traces every command to the developer console; tests leave that out.
const debug = console.debug.bind(console);
console.debug = (...args: unknown[]) => {
  if (typeof args[0] === "string" && args[0].startsWith("[preview] ")) return;
  debug(...args);
};

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});
