// Shared set-up of the Vitest runs (jsdom).
import { afterEach, beforeAll, vi } from "vitest";
import { loadAllIcons } from "../shared/kit/iconSet";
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

// The kit's icon table loads after the first screen in the program; the tests draw with it
// there from the start (the tests of its loading reset it).
beforeAll(() => loadAllIcons());
