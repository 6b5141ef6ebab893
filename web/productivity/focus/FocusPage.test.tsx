import { act, fireEvent, render, screen } from "@testing-library/react";
import { Profiler } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { OverlayStore, isMenuAction } from "../../shared/kit/overlayStore";
import { answerConfirm, linkedDevice, makeTask, resetPages, seedTasks, settle } from "../tasks/testing";
import { FocusPage } from "./FocusPage";
import { RING_CIRCUMFERENCE, ringOffset } from "./FocusRing";
import { FocusTimer } from "./focusTimer";

beforeEach(() => {
  resetPages("en");
  seedTasks([makeTask({ id: "long", title: "Slides", focusDurationSec: 2700 }), makeTask({ id: "short", title: "Mail", focusDurationSec: 600 })]);
});

const ring = () => screen.getByRole("timer");
const time = () => document.querySelector(".focus-ring .time")?.textContent;
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const kinds = () => screen.getAllByRole("radio") as HTMLButtonElement[];

function pickTask(label: string) {
  fireEvent.click(screen.getByRole("button", { name: "Task" }));
  const item = OverlayStore.getState().menu!.items.filter(isMenuAction).find((entry) => entry.label === label);
  act(() => {
    item!.onSelect!();
    OverlayStore.setState({ menu: null });
  });
}

describe("the ring", () => {
  it.each([
    [0, RING_CIRCUMFERENCE * 0.999],
    [-1, RING_CIRCUMFERENCE * 0.999],
    [Number.NaN, RING_CIRCUMFERENCE * 0.999],
    [0.5, RING_CIRCUMFERENCE / 2],
    [1, 0],
    [3, 0],
  ])("at progress %d leaves %d of the circle undrawn, never all of it", (progress, offset) => {
    expect(ringOffset(progress)).toBeCloseTo(offset, 6);
  });

  it("names the time and the phase, and is drawn from the top", () => {
    render(<FocusPage />);
    expect(ring().getAttribute("aria-label")).toBe("25:00 · Ready to start");
    expect(document.querySelector(".focus-ring g")?.getAttribute("transform")).toBe("rotate(-90 126 126)");
    expect(Number(document.querySelector(".focus-ring .value")?.getAttribute("stroke-dasharray"))).toBeCloseTo(2 * Math.PI * 114, 6);
  });
});

describe("the session controls", () => {
  it("start, pause, resume and finish go to the device in order", async () => {
    const device = await linkedDevice();
    render(<FocusPage />);
    pickTask("Slides");
    expect(time()).toBe("45:00");
    fireEvent.click(button("Start"));
    await act(settle);
    expect(FocusTimer.getState()).toMatchObject({ phase: "running", activeSession: { taskID: "long" } });
    expect(document.querySelector(".focus-subject .title")?.textContent).toBe("Slides");
    expect(kinds().every((kind) => kind.disabled)).toBe(true);

    fireEvent.click(button("Pause"));
    await act(settle);
    expect(ring().getAttribute("aria-label")).toMatch(/ · Paused$/);
    const pausedWith = FocusTimer.getState().remaining;
    fireEvent.click(button("Resume"));
    await act(settle);
    fireEvent.click(button("Finish"));
    expect(OverlayStore.getState().confirm).toMatchObject({ confirmLabel: "Finish", cancelLabel: "Back" });
    await act(async () => answerConfirm(true));
    await act(settle);

    const lines = device.lines();
    expect(lines[0]).toBe("QORVEX:FOCUS_START:2700:2700:0:Slides::0:0");
    expect(lines[1]).toBe("QORVEX:FOCUS_PAUSE:manual");
    // The resume carries the time left at the pause in whole seconds; the pause falls seconds
    // after the start on a busy machine, so that time is read, not assumed.
    const resumedWith = Number(/^QORVEX:FOCUS_RESUME:(\d+):0$/.exec(lines[2])?.[1]);
    expect(resumedWith).toBeLessThanOrEqual(2700);
    expect(Math.abs(resumedWith - pausedWith)).toBeLessThan(1);
    expect(lines[3]).toMatch(/^QORVEX:FOCUS_DONE:LONG:\d+:0:0$/);
    expect(screen.getByRole("heading", { name: "Focus session complete" })).toBeTruthy();
  });

  it("cancelling asks first, and declining leaves the session running", async () => {
    render(<FocusPage />);
    fireEvent.click(button("Start"));
    fireEvent.click(button("More actions"));
    const cancel = OverlayStore.getState().menu!.items.filter(isMenuAction)[0];
    expect(cancel).toMatchObject({ label: "Cancel session", danger: true });
    act(() => cancel.onSelect!());
    await act(async () => answerConfirm(false));
    expect(FocusTimer.getState().phase).toBe("running");
    act(() => cancel.onSelect!());
    await act(async () => answerConfirm(true));
    expect(FocusTimer.getState().phase).toBe("idle");
  });

  it("picking free focus keeps the last duration, and a kind resets it after a completion", () => {
    render(<FocusPage />);
    pickTask("Mail");
    expect(time()).toBe("10:00");
    pickTask("Free focus");
    expect(time()).toBe("10:00");
    act(() => FocusTimer.start(null));
    act(() => FocusTimer.completeNow());
    fireEvent.click(button("Done"));
    fireEvent.click(screen.getByRole("radio", { name: "Short break" }));
    expect(time()).toBe("05:00");
  });
});

describe("the completion view", () => {
  it.each([
    ["focus", "Focus session complete", "Take a break", "Time spent"],
    ["shortBreak", "Break is over", "New session", "Short break"],
    ["longBreak", "Break is over", "New session", "Short break"],
  ] as const)("after %s offers what comes next", (kind, heading, next, label) => {
    act(() => FocusTimer.setKind(kind));
    act(() => FocusTimer.start(null));
    act(() => FocusTimer.completeNow());
    render(<FocusPage />);
    expect(screen.getByRole("heading", { name: heading })).toBeTruthy();
    expect(screen.getByText(label)).toBeTruthy();
    fireEvent.click(button(next));
    expect(FocusTimer.getState()).toMatchObject({ phase: "running", selectedKind: kind === "focus" ? "shortBreak" : "focus" });
    act(() => FocusTimer.cancel());
  });
});

describe("the options", () => {
  // Shown, the page is drawn once: a second drawing as it mounts is paid on every visit.
  it("are drawn with the page once as it is shown, and open beside their button and close again", () => {
    const drawings = vi.fn();
    render(
      <Profiler id="focus" onRender={(_, phase) => drawings(phase)}>
        <FocusPage />
      </Profiler>,
    );
    expect(drawings.mock.calls).toEqual([["mount"]]);
    const options = button("Focus options");
    fireEvent.click(options);
    const popover = document.querySelector<HTMLElement>(".h-popover");
    expect(popover?.querySelector("h3")?.textContent).toBe("Focus options");
    fireEvent.click(options);
    expect(document.querySelector(".h-popover")).toBeNull();
  });
});
