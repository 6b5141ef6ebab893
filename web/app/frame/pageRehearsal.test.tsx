import { lazy, useEffect, useLayoutEffect, useRef, useState, type ComponentType } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { waitFor } from "../../test/patience";
import * as bridge from "../../core/bridge";
import { documents } from "../../core/documents";
import { idleDelivery, linkHabitDelivery, type HabitDeliveryState } from "../../productivity/habits/habitDelivery";
import { momentsJournal } from "../../productivity/journal/momentsJournal";
import { linkedDevice, resetPages } from "../../productivity/tasks/testing";
import type { RehearsedPage } from "../../shared/feature/screens";
import { createStore } from "../../shared/kit/store";
import { rootsRunOutsideAct } from "../../test/outsideAct";
import { FRAME_REGISTRY } from "../features";
import { LAYOUT_LIMIT, rehearsePage } from "./pageRehearsal";

rootsRunOutsideAct();
afterEach(() => {
  vi.restoreAllMocks();
  document.body.replaceChildren();
});

// A stage in the document that records what was put in it and whether each was laid out
// while it was there.
function recordingStage() {
  const stage = document.createElement("div");
  document.body.append(stage);
  const seen: { text: string; hidden: string; inert: boolean; laidOut: boolean }[] = [];
  const measure = vi.spyOn(HTMLElement.prototype, "getBoundingClientRect");
  measure.mockImplementation(function (this: HTMLElement) {
    if (this.parentElement === stage) {
      const copy = this.firstElementChild as HTMLElement | null;
      seen.push({ text: this.textContent ?? "", hidden: this.style.visibility, inert: this.inert, laidOut: copy?.style.display !== "none" });
    }
    return new DOMRect();
  });
  return { stage, seen };
}

describe("rehearsePage", () => {
  it("draws the page without its effects, lays it out hidden in the stage in an idle moment, and leaves nothing", async () => {
    const effects: string[] = [];
    const drawn = vi.fn();
    function Page() {
      drawn();
      useEffect(() => {
        effects.push("effect");
      });
      useLayoutEffect(() => {
        effects.push("layout effect");
      });
      return (
        <section style={{ color: "red" }} ref={() => void effects.push("ref")}>
          the page
        </section>
      );
    }
    const { stage, seen } = recordingStage();
    const idle: (() => void)[] = [];
    const done = rehearsePage(Page, { stage: () => stage, idle: (work) => idle.push(work) });
    await waitFor(() => expect(idle).toHaveLength(1));
    // drawn, not yet laid out: that waits for the idle moment
    expect(drawn).toHaveBeenCalled();
    expect(seen).toEqual([]);
    idle.shift()!();
    expect(await done).toEqual({ laidOut: true, drawMs: expect.any(Number) });
    expect(seen).toEqual([{ text: "the page", hidden: "hidden", inert: true, laidOut: true }]);
    expect(stage.childNodes).toHaveLength(0);
    expect(effects).toEqual([]);
  });

  // A copy would make every element twice, all of them garbage once the page is unmounted.
  it("lays out the elements it drew, not copies, and hands them back hidden as React left them", async () => {
    const clones = vi.spyOn(Node.prototype, "cloneNode");
    const unmounted = vi.spyOn(Node.prototype, "removeChild");
    function Page() {
      return (
        <>
          <section>first</section>
          text between
          <section>second</section>
        </>
      );
    }
    const { stage, seen } = recordingStage();
    expect((await rehearsePage(Page, { stage: () => stage, idle: (work) => work() })).laidOut).toBe(true);
    // React hides a text by emptying it
    expect(seen).toEqual([{ text: "firstsecond", hidden: "hidden", inert: true, laidOut: true }]);
    expect(clones).not.toHaveBeenCalled();
    const sections = unmounted.mock.calls.map(([child]) => child).filter((child) => child instanceof HTMLElement && child.tagName === "SECTION");
    expect(sections.map((section) => [section.textContent, (section as HTMLElement).style.display])).toEqual([
      ["first", "none"],
      ["second", "none"],
    ]);
  });

  // A visit draws a page again as it mounts (what its refs and effects set); that drawing is
  // an update of the one before, whose code a first drawing alone never runs.
  it.each([
    [false, ["mount"]],
    [true, ["mount", "update"]],
  ])("asked to draw again (%s), draws the page over its first drawing before the layout, its effects still not run", async (redraw, drawings) => {
    const drawn: string[] = [];
    const effects = vi.fn();
    function Page() {
      const [mounted] = useState(() => ({ once: false }));
      drawn.push(mounted.once ? "update" : "mount");
      mounted.once = true;
      useEffect(effects);
      useLayoutEffect(effects);
      return <section>the page</section>;
    }
    const { stage, seen } = recordingStage();
    const done = await rehearsePage(Page, { stage: () => stage, idle: (work) => work(), redraw });
    expect(done.laidOut).toBe(true);
    expect(drawn).toEqual(drawings);
    expect(seen).toEqual([{ text: "the page", hidden: "hidden", inert: true, laidOut: true }]);
    expect(effects).not.toHaveBeenCalled();
    expect(stage.childNodes).toHaveLength(0);
  });

  it("asked for its effects, mounts them and its refs outside the document, and lets them go with the page", async () => {
    const log: string[] = [];
    function Page() {
      const ref = useRef<HTMLElement>(null);
      useLayoutEffect(() => {
        log.push(`layout effect, in the document: ${ref.current?.isConnected}`);
        return () => void log.push("layout effect let go");
      }, []);
      useEffect(() => () => void log.push("effect let go"), []);
      return <section ref={ref}>the page</section>;
    }
    const { stage, seen } = recordingStage();
    const done = await rehearsePage(Page, { stage: () => stage, idle: (work) => work(), effects: true });
    expect(done.laidOut).toBe(true);
    expect(seen).toEqual([{ text: "the page", hidden: "hidden", inert: true, laidOut: true }]);
    expect(log.sort()).toEqual(["effect let go", "layout effect let go", "layout effect, in the document: false"]);
    expect(stage.childNodes).toHaveLength(0);
  });

  it("draws a page of many elements but leaves its layout to its visit", async () => {
    const drawn = vi.fn();
    function Page() {
      drawn();
      return (
        <ul>
          {Array.from({ length: LAYOUT_LIMIT }, (_, i) => (
            <li key={i}>note {i}</li>
          ))}
        </ul>
      );
    }
    const { stage, seen } = recordingStage();
    expect((await rehearsePage(Page, { stage: () => stage, idle: (work) => work() })).laidOut).toBe(false);
    expect(drawn).toHaveBeenCalled();
    expect(seen).toEqual([]);
    expect(stage.childNodes).toHaveLength(0);
  });

  // A page that waits is laid out as what it shows meanwhile.
  it.each<[string, ComponentType, boolean]>([
    [
      "fails",
      () => {
        throw new Error("broken page");
      },
      false,
    ],
    ["draws nothing", () => null, true],
    ["waits for code that never comes", lazy(() => new Promise<{ default: ComponentType }>(() => {})), true],
  ])("lets a page that %s go quietly", async (_, Page, laidOut) => {
    const complaints = vi.spyOn(console, "error").mockImplementation(() => {});
    const reported = vi.fn();
    window.addEventListener("error", reported);
    try {
      const { stage } = recordingStage();
      // The limit bounds only a page that is never drawn; a busy machine may take seconds to draw one.
      expect((await rehearsePage(Page, { stage: () => stage, idle: (work) => work(), limitMs: 20_000 })).laidOut).toBe(laidOut);
      expect(stage.childNodes).toHaveLength(0);
      expect(complaints).not.toHaveBeenCalled();
      expect(reported).not.toHaveBeenCalled();
    } finally {
      window.removeEventListener("error", reported);
      complaints.mockRestore();
    }
  });
});

describe("a rehearsal of the program's pages", () => {
  // Each page as it asks to be drawn: some with their effects.
  it("draws every page and starts nothing: no timer, no device line, no document written, no native call", async () => {
    resetPages("en");
    const device = await linkedDevice();
    const delivery = { state: createStore<HabitDeliveryState>(idleDelivery), refreshAuthorization: vi.fn(), requestTest: vi.fn() };
    linkHabitDelivery(delivery);
    // as at start, where the stores' first reads made the journal
    momentsJournal.momentsHistory();
    await documents.flush();
    const writes = (["save", "saveSoon", "remove", "put", "drop"] as const).map((name) => vi.spyOn(documents, name));
    const timers = vi.spyOn(globalThis, "setInterval");
    const calls = vi.spyOn(bridge, "call");
    const { stage, seen } = recordingStage();
    const sections = Object.entries(FRAME_REGISTRY.sections);
    expect(sections.length).toBeGreaterThan(5);
    for (const [section, loader] of sections) {
      const { default: Page } = await loader();
      const before = seen.length;
      const effects = (Page as RehearsedPage).rehearsal?.effects;
      await rehearsePage(Page, { stage: () => stage, idle: (work) => work(), limitMs: 20_000, effects });
      expect(seen.length, section).toBe(before + 1);
      expect(seen.at(-1)!.text, section).not.toBe("");
    }
    expect(device.lines()).toEqual([]);
    expect(delivery.refreshAuthorization).not.toHaveBeenCalled();
    for (const write of writes) expect(write).not.toHaveBeenCalled();
    expect(timers).not.toHaveBeenCalled();
    expect(calls.mock.calls).toEqual([]);
    // Every page's module is loaded here, the first time in this run, and every page drawn:
    // half a minute on a busy machine.
  }, 180_000);
});
