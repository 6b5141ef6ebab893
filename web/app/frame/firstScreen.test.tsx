import { act, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { IconSetStore } from "../../shared/kit/iconSet";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { emptyLinks, FrameLinkStore } from "../../shared/feature/frameLinks";
import { AppRoot } from "./AppRoot";
import { prepareLaterScreens } from "./firstScreen";
import { FIRST_SCREEN_ICONS } from "./firstScreenIcons";
import { Navigator } from "./navigator";
import type { FrameRegistry } from "./registry";
import { initialUiState, UiStore } from "./uiStore";

beforeEach(() => {
  UiStore.setState(initialUiState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language: "en", sidebarMode: "expanded" });
});

// A registry whose loaders note when they are asked for.
function countingRegistry(asked: string[]): FrameRegistry {
  const page = (name: string) => () => {
    asked.push(name);
    return Promise.resolve({ default: () => <p>{name} page</p> });
  };
  return { sections: { tasks: page("tasks"), notes: page("notes") }, support: page("support") };
}

describe("prepareLaterScreens", () => {
  it("loads the icon table first, then one screen per idle moment, none before the page is idle", async () => {
    IconSetStore.setState({ glyphs: { ...FIRST_SCREEN_ICONS }, complete: false }, true);
    const asked: string[] = [];
    const idle: (() => void)[] = [];
    const done = prepareLaterScreens(countingRegistry(asked), (work) => idle.push(work));
    expect(asked).toEqual([]);
    const log: string[] = [];
    for (let moment = 0; moment < 4; moment++) {
      await vi.waitFor(() => expect(idle).toHaveLength(1));
      log.push(`${moment}: ${IconSetStore.getState().complete ? "icons" : "-"} ${asked.join(",")}`);
      idle.shift()!();
    }
    await act(() => done);
    // what had been loaded as each idle moment came
    expect(log).toEqual(["0: - ", "1: icons ", "2: icons tasks", "3: icons tasks,notes"]);
    expect(asked).toEqual(["tasks", "notes", "support"]);
  });

  it("makes a page's first visit draw at once, without waiting for its code", async () => {
    const registry = countingRegistry([]);
    render(<AppRoot registry={registry} />);
    await prepareLaterScreens(registry, (work) => work());
    act(() => Navigator.navigate("notes"));
    // synchronously there, not after a suspended render
    expect(screen.getByText("notes page")).toBeTruthy();
  });
});
