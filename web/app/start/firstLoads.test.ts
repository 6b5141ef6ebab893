import { native } from "../../test/desktop";
import { afterEach, describe, expect, it, vi } from "vitest";
import { settle } from "../../test/fakeNative";
import { KvDocumentClient } from "../../core/documents";
import type { Language } from "../../shared/texts/language";
import { ONBOARDING_DOCUMENT } from "../onboarding/onboardingState";
import { beginFirstLoads } from "./firstLoads";

const languageKey = "qorvex.native.language";
const setUp = JSON.stringify({ onboardingCompleted: true, currentStep: "complete" });

afterEach(() => native.reset());

// The main window's first asks, with the documents' answer held back until the case lets it go.
function firstLoads(named: Language | undefined, stored: Record<string, string>) {
  let answer: (texts: Record<string, string>) => void = () => undefined;
  native.answer("kv_load_all", () => new Promise((resolve) => (answer = resolve)));
  const texts: Language[] = [];
  const loadRest = vi.fn(() => Promise.resolve());
  beginFirstLoads(loadRest, {
    documents: new KvDocumentClient(),
    loadTexts: (language) => {
      texts.push(language);
      return Promise.resolve();
    },
    named,
    systemLanguage: () => "ru",
  });
  return { texts, loadRest, answer: () => answer(stored) };
}

describe("the main window's first loads", () => {
  // Before the documents answer, the language the program named, or the system's when it
  // names none; after, the settings' own (the same load when they agree), which the start then
  // waits for.
  it.each([
    ["the program and the settings agree", "en", { [languageKey]: '"en"' }, ["en"], ["en", "en"]],
    ["the settings name another language", "en", { [languageKey]: '"uz"' }, ["en"], ["en", "uz"]],
    ["the program names none, the settings do", undefined, { [languageKey]: '"uz"' }, ["ru"], ["ru", "uz"]],
    ["nothing stored yet: the system's", undefined, {}, ["ru"], ["ru", "ru"]],
  ] as const)("asks for the texts: %s", async (_case, named, stored, before, after) => {
    const loads = firstLoads(named, { ...stored, [ONBOARDING_DOCUMENT]: setUp });
    await settle();
    expect(native.commands()).toContain("kv_load_all");
    expect(loads.texts).toEqual(before);
    loads.answer();
    await settle();
    expect(loads.texts).toEqual(after);
  });

  // A new home draws the setup's welcome step before the rest, as a set-up home draws its
  // frame; a setup resumed at a later step needs the rest's store to draw anything.
  it.each([
    ["a set-up home", { [ONBOARDING_DOCUMENT]: setUp }, 0],
    ["a new home", {}, 0],
    ["a setup restarted at its welcome step", { [ONBOARDING_DOCUMENT]: JSON.stringify({ currentStep: "welcome" }) }, 0],
    ["a setup resumed at a later step", { [ONBOARDING_DOCUMENT]: JSON.stringify({ currentStep: "language" }) }, 1],
  ])("asks for the rest of the window's code once the documents say so: %s", async (_case, stored, rests) => {
    const loads = firstLoads("en", stored);
    await settle();
    expect(loads.loadRest).not.toHaveBeenCalled();
    loads.answer();
    await settle();
    expect(loads.loadRest).toHaveBeenCalledTimes(rests);
  });
});
