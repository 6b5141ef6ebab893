import { act, render, screen } from "@testing-library/react";
import { useLayoutEffect } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { waitFor } from "../../test/patience";
import { IconSetStore } from "../../shared/kit/iconSet";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { emptyLinks, FrameLinkStore } from "../../shared/feature/frameLinks";
import type { RehearsedPage } from "../../shared/feature/screens";
import { rootsRunOutsideAct } from "../../test/outsideAct";
import { AppRoot } from "./AppRoot";
import { idleSteps } from "../../core/idle";
import { prepareLaterScreens, REDRAW_WITHIN_MS } from "./firstScreen";
import { lazyComponent, preloadComponent } from "./lazyComponent";
import { FIRST_SCREEN_ICONS } from "./firstScreenIcons";
import { Navigator } from "./navigator";
import type { FrameRegistry } from "./registry";
import { initialUiState, UiStore } from "./uiStore";

beforeEach(() => {
  UiStore.setState(initialUiState(), true);
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language: "en", sidebarMode: "expanded" });
});

// A registry whose loaders note when they are asked for, and whose pages when they draw.
function countingRegistry(log: string[]): FrameRegistry {
  const page = (name: string) => () => {
    log.push(`load ${name}`);
    return Promise.resolve({
      default: () => {
        log.push(`draw ${name}`);
        return <p>{name} page</p>;
      },
    });
  };
  return { sections: { today: page("today"), tasks: page("tasks"), notes: page("notes") }, support: page("support") };
}

rootsRunOutsideAct();

// Prepares a one-page registry inside the frame's view, which the rehearsals lay out in.
async function prepareInView(Page: RehearsedPage, redrawWithinMs = Infinity, prepareWithinMs?: number): Promise<void> {
  const view = document.createElement("div");
  view.innerHTML = `<div class="app"><div class="view"></div></div>`;
  document.body.append(view);
  try {
    await prepareLaterScreens({ sections: { tasks: () => Promise.resolve({ default: Page }) } }, (work) => work(), redrawWithinMs, prepareWithinMs);
  } finally {
    view.remove();
  }
}

describe("prepareLaterScreens", () => {
  it("takes one step per idle moment: the icon table, each page's code and two rehearsals of it, then the screens' code", async () => {
    IconSetStore.setState({ glyphs: { ...FIRST_SCREEN_ICONS }, complete: false }, true);
    const log: string[] = [];
    const idle: (() => void)[] = [];
    // The frame is up on today's page; the tasks page is visited once its code is in.
    const view = document.createElement("div");
    view.innerHTML = `<div class="app"><div class="view"></div></div>`;
    document.body.append(view);
    UiStore.setState({ section: "today" });
    // however long this machine takes to draw
    const done = prepareLaterScreens(countingRegistry(log), (work) => idle.push(work), Infinity);
    expect(log).toEqual([]);
    const moments: string[] = [];
    for (let moment = 0; moment < 11; moment++) {
      await waitFor(() => expect(idle).toHaveLength(1));
      idle.shift()!();
      await Promise.resolve();
      await waitFor(() => expect(idle.length > 0 || moment === 10).toBe(true));
      moments.push(`${IconSetStore.getState().complete ? "icons" : "-"}: ${log.splice(0).join(", ")}`);
      if (moments.at(-1)!.endsWith("load tasks")) UiStore.setState({ section: "tasks" });
    }
    await done;
    view.remove();
    expect(moments).toEqual([
      "icons: ",
      "icons: load today",
      // shown, so not drawn
      "icons: ",
      "icons: load tasks",
      // visited since its code came, so not drawn
      "icons: ",
      "icons: load notes",
      "icons: draw notes",
      // its layout
      "icons: ",
      // drawn again, over itself as its visit draws it, and laid out
      "icons: draw notes, draw notes",
      "icons: ",
      "icons: load support",
    ]);
  });

  it("leaves a page alone that was shown before its turn came", async () => {
    const log: string[] = [];
    const registry = countingRegistry(log);
    render(<AppRoot registry={registry} />);
    act(() => Navigator.navigate("tasks"));
    await waitFor(() => expect(screen.getByText("tasks page")).toBeTruthy());
    log.splice(0);
    await prepareLaterScreens(registry, (work) => work(), Infinity);
    expect(log).toEqual(["load notes", "draw notes", "draw notes", "draw notes", "load support"]);
  });

  it("draws a page only once when its drawing took longer than allowed", async () => {
    const log: string[] = [];
    const view = document.createElement("div");
    view.innerHTML = `<div class="app"><div class="view"></div></div>`;
    document.body.append(view);
    try {
      await prepareLaterScreens(countingRegistry(log), (work) => work(), -1);
    } finally {
      view.remove();
    }
    expect(log.filter((entry) => entry.startsWith("draw"))).toEqual(["draw tasks", "draw notes"]);
  });

  // The page's clock moves on by the drawing's time in each drawing, so that the time read is
  // the same however busy the machine is.
  it.each([
    // rehearsed again, and drawn over itself in that rehearsal
    { drawMs: 30, draws: 3 },
    { drawMs: 80, draws: 1 },
  ])("draws a page that took $drawMs ms to draw $draws time(s) within the usual bound", async ({ drawMs, draws }) => {
    let clock = 0;
    const now = vi.spyOn(performance, "now").mockImplementation(() => clock);
    const log: string[] = [];
    const page = () => {
      clock += drawMs;
      log.push("draw");
      return <p>page</p>;
    };
    try {
      await prepareInView(page, REDRAW_WITHIN_MS);
    } finally {
      now.mockRestore();
    }
    expect(log).toHaveLength(draws);
  });

  it("rehearses a page as often as it asks, with its effects when it asks for them", async () => {
    const log: string[] = [];
    const Page: RehearsedPage = () => {
      log.push("draw");
      useLayoutEffect(() => void log.push("effect"), []);
      return <p>page</p>;
    };
    Page.rehearsal = { effects: true, rehearsals: 3 };
    await prepareInView(Page);
    // drawn once, then twice (over itself) in each later rehearsal; mounted once a rehearsal
    expect(log.filter((entry) => entry === "draw")).toHaveLength(5);
    expect(log.filter((entry) => entry === "effect")).toHaveLength(3);
  });

  it.each([
    ["an answer", () => Promise.resolve("answered"), ["answered", "answered", "answered"]],
    ["a refusal", () => Promise.reject(new Error("no answer")), ["none", "none", "none"]],
    ["no answer", () => new Promise<string>(() => undefined), ["none", "none", "none"]],
  ])("asks what a page prepares before its first drawing, and rehearses it after %s", async (_, answer, drawn) => {
    const log: string[] = [];
    let known = "none";
    const Page: RehearsedPage = () => {
      log.push(known);
      return <p>page</p>;
    };
    Page.rehearsal = { prepare: () => answer().then((value) => void (known = value)) };
    await prepareInView(Page, Infinity, 20);
    // drawn once, then twice (over itself): every drawing after the answer
    expect(log).toEqual(drawn);
  });

  it("mounts the screens kept beside the frame in its first idle moment, not with the first render", async () => {
    const log: string[] = [];
    const registry: FrameRegistry = {
      ...countingRegistry(log),
      noteEditorHost: () => {
        log.push("load note editor");
        return Promise.resolve({ default: () => (log.push("draw note editor"), null) });
      },
    };
    render(<AppRoot registry={registry} />);
    await waitFor(() => expect(log).toContain("draw today"));
    await new Promise((resolve) => setTimeout(resolve, 20));
    expect(log.filter((entry) => entry.endsWith("note editor"))).toEqual([]);
    const idle: (() => void)[] = [];
    void prepareLaterScreens(registry, (work) => idle.push(work));
    await waitFor(() => expect(idle).toHaveLength(1));
    act(() => idle.shift()!());
    await waitFor(() => expect(log).toContain("draw note editor"));
    expect(log.filter((entry) => entry.endsWith("note editor"))[0]).toBe("load note editor");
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

describe("preloadComponent", () => {
  it("keeps the component a page is already drawn with when that page was shown while its code was coming", async () => {
    let arrive: (module: { default: () => null }) => void = () => {};
    const loader = () => new Promise<{ default: () => null }>((resolve) => (arrive = resolve));
    const preloading = preloadComponent(loader);
    // the page is visited meanwhile: the frame draws it through the lazy path
    const shown = lazyComponent(loader);
    arrive({ default: () => null });
    expect(await preloading).toBeNull();
    expect(lazyComponent(loader)).toBe(shown);
  });
});

describe("idleSteps", () => {
  // An engine's idle periods as a test drives them: each callback asked for waits for the next
  // period, which has `room` ms left until the test says how much time has gone.
  function idlePeriods() {
    const waiting: ((deadline: IdleDeadline) => void)[] = [];
    let left = 0;
    const deadline = { didTimeout: false, timeRemaining: () => left } as IdleDeadline;
    return {
      request: (callback: (deadline: IdleDeadline) => void) => void waiting.push(callback),
      waiting,
      startPeriod(room: number) {
        left = room;
        for (const callback of waiting.splice(0)) callback(deadline);
      },
      spend(ms: number) {
        left = Math.max(0, left - ms);
      },
    };
  }
  const tick = () => new Promise((resolve) => setTimeout(resolve, 0));

  it.each([
    { room: 40, spent: 5, inSamePeriod: true },
    { room: 40, spent: 35, inSamePeriod: false },
    { room: 5, spent: 0, inSamePeriod: false },
  ])("runs the next step in the same idle period with $room ms in it and $spent spent: $inSamePeriod", async ({ room, spent, inSamePeriod }) => {
    const periods = idlePeriods();
    const idle = idleSteps(periods.request);
    const ran: string[] = [];
    idle(() => {
      ran.push("first");
      periods.spend(spent);
      idle(() => ran.push("second"));
    });
    expect(ran).toEqual([]);
    periods.startPeriod(room);
    await tick();
    await tick();
    expect(ran).toEqual(inSamePeriod ? ["first", "second"] : ["first"]);
    expect(periods.waiting).toHaveLength(inSamePeriod ? 0 : 1);
    periods.startPeriod(room);
    expect(ran).toEqual(["first", "second"]);
  });

  it("leaves a step for the next period when the one it was asked in ran out before its turn", async () => {
    const periods = idlePeriods();
    const idle = idleSteps(periods.request);
    const ran: string[] = [];
    idle(() => {
      ran.push("first");
      idle(() => ran.push("second"));
      // input came before the step's turn, and took the rest of the period
      periods.spend(40);
    });
    periods.startPeriod(40);
    await tick();
    expect(ran).toEqual(["first"]);
    expect(periods.waiting).toHaveLength(1);
  });
});
