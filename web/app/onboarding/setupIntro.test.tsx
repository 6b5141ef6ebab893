import { act, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { documents } from "../../core/documents";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { mapStore } from "../../shared/feature/startServices";
import type { Language } from "../../shared/texts/language";
import { AppRoot } from "../frame/AppRoot";
import { preloadFirstScreen } from "../frame/firstScreen";
import type { FrameRegistry } from "../frame/registry";
import { holdPages, initialUiState, showPages, UiStore } from "../frame/uiStore";
import { OnboardingStore } from "./onboardingStore";
import { defaultOnboardingState, ONBOARDING_DOCUMENT } from "./onboardingState";
import { SetupIntroStore, showSetupIntro } from "./setupIntro";

const initial = OnboardingStore.getState();

// The documents as the first load left them, holding the onboarding document or not.
function documentsHolding(onboarding: object | undefined) {
  return {
    load: <T,>(key: string, fallback: () => T, validate: (value: unknown) => T) =>
      key === ONBOARDING_DOCUMENT && onboarding !== undefined ? validate(onboarding) : fallback(),
  };
}

const texts = () => Promise.resolve();

beforeEach(() => {
  SetupIntroStore.setState({ language: null, startAsked: false });
  UiStore.setState(initialUiState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language: "en" });
  OnboardingStore.setState({ ...initial, selectedLanguage: "en", state: defaultOnboardingState("en", 0) }, true);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
});

// The step Start moved on to is written before the page goes.
afterEach(async () => {
  vi.restoreAllMocks();
  await documents.flush();
});

describe("the welcome step drawn before the setup's store", () => {
  // Drawn in the setup's own language, once its texts are there.
  it.each<[string, object | undefined, boolean, Language | null]>([
    ["a new home: in the settings' language", undefined, true, "en"],
    ["a setup run again, in its own language", { currentStep: "welcome", selectedLanguage: "ru" }, true, "ru"],
    ["a setup resumed at a later step: not drawn", { currentStep: "userName" }, false, null],
    ["a set-up home: not drawn", { onboardingCompleted: true, currentStep: "complete" }, false, null],
  ])("%s", async (_case, stored, drawn, language) => {
    const loaded: Language[] = [];
    const shown = await showSetupIntro(documentsHolding(stored), "en", (asked) => {
      loaded.push(asked);
      return texts();
    });
    expect([shown, SetupIntroStore.getState().language, loaded]).toEqual([drawn, language, drawn ? [language] : []]);
  });

  it("is not drawn when its language's texts fail to load", async () => {
    const shown = await showSetupIntro(documentsHolding(undefined), "en", () => Promise.reject(new Error("chunk missing")));
    expect([shown, SetupIntroStore.getState().language]).toEqual([false, null]);
  });
});

describe("the setup's screen taking the welcome step's place", () => {
  const registry: FrameRegistry = { sections: {}, onboarding: () => import("./OnboardingScreen") };
  const primary = () => document.querySelector<HTMLButtonElement>(".onb-nav .h-btn.prominent")!;

  async function drawWelcomeStep() {
    await showSetupIntro(documentsHolding(undefined), "en", texts);
    holdPages();
    render(<AppRoot registry={registry} />);
  }

  // As the start does once the setup's store and the others have started.
  async function takeOver() {
    linkFrame({ onboarding: { state: mapStore(OnboardingStore, ({ state }) => state) } });
    await act(() => preloadFirstScreen(registry));
    act(() => showPages());
  }

  it("draws the same screen in its place, so the window shows no change", async () => {
    await drawWelcomeStep();
    const drawn = document.querySelector(".app.onboarding")?.outerHTML;
    expect(drawn).toContain("onb-card");
    await takeOver();
    expect(document.querySelector(".app.onboarding")?.outerHTML).toBe(drawn);
  });

  // Nothing acts on the store before it has started; Start pressed meanwhile is not lost.
  it.each([
    ["pressed before the store started moves on once it has", true, "userName"],
    ["not pressed leaves the welcome step", false, "welcome"],
  ])("Start %s", async (_case, pressed, step) => {
    await drawWelcomeStep();
    const goNext = vi.spyOn(OnboardingStore, "goNext");
    if (pressed) fireEvent.click(primary());
    expect([goNext.mock.calls.length, primary().disabled]).toEqual([0, pressed]);
    await takeOver();
    const nameAsked = document.querySelector(".onb-input") !== null;
    expect([goNext.mock.calls.length, OnboardingStore.getState().state.currentStep, nameAsked]).toEqual([pressed ? 1 : 0, step, pressed]);
  });
});
