// Shared set-up of the Vitest runs (jsdom).
import { afterEach, vi } from "vitest";
import type * as IconSet from "../shared/kit/iconSet";
import type * as TextTable from "../shared/texts/textTable";
import { LANGUAGES } from "../shared/texts/language";
import { cleanup, configure } from "@testing-library/react";
import { PATIENCE_MS } from "./patience";

// findBy… and waitFor wait as long as the tests' own waits, not the library's 1 s.
configure({ asyncUtilTimeout: PATIENCE_MS });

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
// there from the start, in every fresh module graph too (the tests of its loading reset it).
vi.mock("../shared/kit/iconSet", async (importOriginal) => {
  const iconSet = await importOriginal<typeof IconSet>();
  await iconSet.loadAllIcons();
  return iconSet;
});

// The program loads a language's texts before it draws in it; the tests draw in any language
// from the start, in every fresh module graph too (the tests of the loading unmock it).
vi.mock("../shared/texts/textTable", async (importOriginal) => {
  const textTable = await importOriginal<typeof TextTable>();
  await Promise.all(LANGUAGES.map((language) => textTable.loadTexts(language)));
  return textTable;
});
