import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deferred } from "../../../test/deferred";
import { isImageHeld } from "../../../shared/kit/heldImages";
import { SettingsStore } from "../../../shared/settings/settingsStore";
import type { MomentProjection } from "../momentProjection";
import { emptyJournal, type MomentsHistory } from "../../journal/testing";
import type { StatisticsSnapshot } from "../statisticsSnapshot";
import { snapshotWith } from "../testSnapshot";
import MomentsDialog from "./MomentsDialog";
import type { MomentsDialogServices } from "./momentsServices";

function fakeServices(fields: Partial<MomentsDialogServices> = {}) {
  const journal: MomentsHistory = { ...emptyJournal(Date.now()), revision: 1 };
  const presented: MomentProjection[] = [];
  const services = {
    journal: { momentsHistory: () => journal, momentsLoadFailed: false, claimMilestone: vi.fn(() => true) },
    device: {
      presentMoment: vi.fn(async (moment: unknown) => {
        presented.push(moment as MomentProjection);
        return "ACCEPTED";
      }),
      momentStatus: vi.fn(() => new Promise<string>(() => undefined)),
    },
    useDeviceLink: () => ({ connected: true, supportsMoments: true }),
    saveFile: vi.fn(async () => true),
    renderReport: vi.fn(async () => new Uint8Array([37, 80, 68, 70])),
    renderImage: vi.fn(async () => new Uint8Array([137, 80, 78, 71])),
    now: () => Date.now(),
    ...fields,
  } satisfies MomentsDialogServices;
  return { services, journal, presented };
}

const WITH_DATA = { focusSeconds: 5400, tasks: 2, habits: 3, habitTargets: 4, sessions: 2 };

function open(snapshot: StatisticsSnapshot, services: MomentsDialogServices) {
  return render(<MomentsDialog snapshot={snapshot} onClose={() => undefined} services={services} />);
}

const button = (name: string) => screen.getByRole<HTMLButtonElement>("button", { name });
const settingsLocked = () => screen.getByRole<HTMLButtonElement>("radio", { name: "7 days" }).disabled;

beforeEach(() => {
  SettingsStore.setState({ language: "en", userName: "Aziza" });
});

afterEach(() => {
  vi.useRealTimers();
});

// Each case draws the whole dialog with the card's animated preview and its settings, several
// times over as it changes: about a second alone, twenty on a busy machine.
describe("the moments dialog", { timeout: 120_000 }, () => {
  it("offers nothing to show or save when the journal could not be read", () => {
    const { services } = fakeServices();
    open(snapshotWith({}), services);
    expect(screen.getByText("No recorded data for this moment.")).toBeTruthy();
    expect(button("Show on Qorvex").disabled).toBe(true);
    expect(button("PDF report").disabled).toBe(true);
    fireEvent.click(screen.getByRole("radio", { name: "Square" }));
    expect(button("Save image").disabled).toBe(true);
  });

  it("locks the settings while the card is on the device and frees them when it is finished", async () => {
    const { services, presented } = fakeServices();
    vi.mocked(services.device.momentStatus).mockImplementation(async (_id: string, cancel?: boolean) => (cancel ? "DISMISSED" : new Promise<string>(() => undefined)));
    open(snapshotWith(WITH_DATA), services);
    expect(settingsLocked()).toBe(false);
    await act(async () => fireEvent.click(button("Show on Qorvex")));
    expect(presented).toHaveLength(1);
    expect(screen.getByText("Sent to Qorvex")).toBeTruthy();
    expect(settingsLocked()).toBe(true);
    expect(button("Show on Qorvex").disabled).toBe(true);
    await act(async () => fireEvent.click(button("Finish")));
    expect(services.device.momentStatus).toHaveBeenLastCalledWith(expect.stringMatching(/^[0-9a-f]{32}$/), true);
    expect(settingsLocked()).toBe(false);
    expect(screen.queryByRole("button", { name: "Finish" })).toBeNull();
  });

  it("locks the settings while a save runs, then says the file was saved, or that it could not be", async () => {
    const save = deferred<boolean>();
    const { services } = fakeServices({ saveFile: vi.fn(() => save.promise) });
    open(snapshotWith(WITH_DATA), services);
    await act(async () => fireEvent.click(button("PDF report")));
    expect(settingsLocked()).toBe(true);
    expect(button("PDF report").disabled).toBe(true);
    expect(services.saveFile).toHaveBeenCalledWith("Qorvex-Moment.pdf", expect.any(Uint8Array), [{ name: "PDF", extensions: ["pdf"] }], "PDF report");
    await act(async () => save.resolve(true));
    expect(screen.getByText("File saved")).toBeTruthy();
    expect(settingsLocked()).toBe(false);

    vi.mocked(services.saveFile).mockRejectedValueOnce("FILE_WRITE_FAILED: No space left on device (os error 28)");
    fireEvent.click(screen.getByRole("radio", { name: "Story" }));
    await act(async () => fireEvent.click(button("Save image")));
    expect(services.renderImage).toHaveBeenCalledWith(expect.objectContaining({ template: 1 }), "story");
    expect(screen.getByText("Could not save. Check free disk space and write permission.")).toBeTruthy();
    expect(button("Save image").disabled).toBe(false);
  });

  it("notices a changed journal within 2 s and refreshes into a new moment", async () => {
    vi.useFakeTimers();
    const { services, journal, presented } = fakeServices();
    open(snapshotWith(WITH_DATA, { sourceRevision: 1 }), services);
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    expect(screen.queryByRole("button", { name: "Results changed · Refresh" })).toBeNull();
    await act(async () => fireEvent.click(button("Show on Qorvex")));
    journal.revision = 2;
    act(() => {
      vi.advanceTimersByTime(2000);
    });
    // Locked while the card is shown; let it go first.
    vi.mocked(services.device.momentStatus).mockResolvedValueOnce("EXPIRED");
    await act(async () => {
      vi.advanceTimersByTime(1000);
    });
    const refresh = button("Results changed · Refresh");
    expect(refresh.disabled).toBe(false);
    await act(async () => fireEvent.click(refresh));
    expect(screen.queryByRole("button", { name: "Results changed · Refresh" })).toBeNull();
    await act(async () => fireEvent.click(button("Show on Qorvex")));
    expect(presented).toHaveLength(2);
    expect(presented[1].momentId).not.toBe(presented[0].momentId);
    // The refreshed snapshot is the journal's, which holds no focus yet.
    expect(presented[1].snapshotId).not.toBe("snap");
  });

  it("switches to the habits card on Liquid, keeps Liquid locked without a goal, and falls back to Pulse for a milestone", async () => {
    const { services } = fakeServices();
    const view = open(snapshotWith(WITH_DATA, { milestoneEvidence: { focus10h: 1 } }), services);
    fireEvent.click(button("Liquid"));
    expect(screen.getByRole("button", { name: "Moment" }).textContent).toContain("Habits today");
    expect(within(button("Liquid")).getByText("Liquid")).toBeTruthy();
    expect(button("Liquid").getAttribute("aria-pressed")).toBe("true");

    fireEvent.click(button("Sprint"));
    expect(button("Sprint").getAttribute("aria-pressed")).toBe("true");
    const moment = screen.getByRole("button", { name: "Moment" });
    for (let step = 0; step < 4; step += 1) fireEvent.keyDown(moment, { key: "ArrowDown" });
    expect(moment.textContent).toBe("Milestone");
    expect(button("Sprint").getAttribute("aria-pressed")).toBe("false");
    expect(button("Pulse").getAttribute("aria-pressed")).toBe("true");
    // The choice itself fell back: back on the daily card the style stays Pulse.
    for (let step = 0; step < 4; step += 1) fireEvent.keyDown(moment, { key: "ArrowUp" });
    expect(moment.textContent).toBe("Daily win");
    expect(button("Pulse").getAttribute("aria-pressed")).toBe("true");
    view.unmount();

    open(snapshotWith({ ...WITH_DATA, habitTargets: 0 }), services);
    expect(button("Liquid").disabled).toBe(true);
    expect(screen.getByText("Liquid: Select habits with a recorded goal.")).toBeTruthy();
  });

  it("records a saved milestone card's milestone", async () => {
    const { services } = fakeServices();
    open(snapshotWith(WITH_DATA, { milestoneEvidence: { tasks100: 5, habits7d: 9 } }), services);
    fireEvent.click(button("Spark"));
    expect(button("Spark").getAttribute("aria-pressed")).toBe("true");
    await act(async () => fireEvent.click(button("PDF report")));
    expect(services.journal.claimMilestone).toHaveBeenCalledWith("tasks100");
  });

  it("under reduced motion keeps the animation off, its controls disabled and the preview on the last frame", () => {
    vi.stubGlobal("matchMedia", (query: string) => ({ matches: query === "(prefers-reduced-motion: reduce)", addEventListener() {}, removeEventListener() {} }));
    try {
      const { services } = fakeServices();
      open(snapshotWith(WITH_DATA), services);
      const animation = screen.getByRole<HTMLButtonElement>("switch", { name: "Animation" });
      expect(animation.getAttribute("aria-checked")).toBe("false");
      expect(animation.disabled).toBe(true);
      expect(button("Replay").disabled).toBe(true);
      expect(button("Hold for photo").disabled).toBe(true);
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it("plays the entrance on opening until the photo hold jumps to the last frame", () => {
    const { services } = fakeServices();
    open(snapshotWith(WITH_DATA), services);
    expect(button("Hold for photo").disabled).toBe(false);
    fireEvent.click(button("Hold for photo"));
    expect(button("Hold for photo").disabled).toBe(true);
  });

  it("starts over for a new snapshot opened from outside", () => {
    const { services } = fakeServices();
    const view = open(snapshotWith(WITH_DATA, { snapshotId: "first" }), services);
    fireEvent.click(button("Sprint"));
    expect(button("Sprint").getAttribute("aria-pressed")).toBe("true");
    view.rerender(<MomentsDialog snapshot={snapshotWith(WITH_DATA, { snapshotId: "second" })} onClose={() => undefined} services={services} />);
    expect(button("Pulse").getAttribute("aria-pressed")).toBe("true");
  });

  // An image that nothing holds while the dialog is closed is decoded anew at every opening,
  // and the engine keeps each of those decodes.
  it("shows only images that stay loaded once it is closed", () => {
    const { services } = fakeServices();
    const view = open(snapshotWith(WITH_DATA), services);
    const sources = [...view.container.ownerDocument.querySelectorAll("img")].map((image) => image.getAttribute("src") ?? "");
    view.unmount();
    expect(sources.length).toBeGreaterThan(0);
    expect(sources.filter((source) => !isImageHeld(source))).toEqual([]);
  });
});
