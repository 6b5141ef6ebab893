import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { makeNoteStore, savedNote } from "./testNotes";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

const twoNotes = () => ({ notes: [savedNote("a", { updatedAt: 200 }), savedNote("b", { updatedAt: 100 })], pinnedNote: null });

describe("scheduled restores", () => {
  it("stores the notes for touch after the delay, and once only while the list is unchanged", async () => {
    const { notes, device } = makeNoteStore({ stored: twoNotes() });
    notes.scheduleNoteRestore(2000, false);
    await vi.advanceTimersByTimeAsync(1999);
    expect(device.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(device.calls).toEqual([{ kind: "cache", ids: ["a", "b"] }]);
    expect(notes.getState()).toMatchObject({ cachedNoteCount: 2, cacheNeedsRetry: false, isRestoringNote: false });

    notes.scheduleNoteRestore(600, false);
    await vi.advanceTimersByTimeAsync(600);
    expect(device.calls).toHaveLength(1);

    notes.selectSaved(notes.getState().notes[1]);
    notes.updateDraft((draft) => ({ ...draft, body: "edited" }));
    notes.saveDraft();
    notes.scheduleNoteRestore(600, false);
    await vi.advanceTimersByTimeAsync(600);
    expect(device.calls.at(-1)).toEqual({ kind: "cache", ids: ["b", "a"] });
  });

  it("re-shows the pinned note with a full sync when asked to, and stores only when nothing is pinned", async () => {
    const pinned = savedNote("b", { isPinnedToDevice: true });
    const { notes, device } = makeNoteStore({ stored: { notes: [savedNote("a"), pinned], pinnedNote: pinned } });
    notes.scheduleNoteRestore(2000, true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(device.calls).toEqual([{ kind: "sync", ids: ["b", "a"], shown: "b" }]);
    expect(notes.getState().lastUserMessage).toBe("notes.msg.restored");

    const unpinned = makeNoteStore({ stored: twoNotes() });
    unpinned.notes.scheduleNoteRestore(2000, true);
    await vi.advanceTimersByTimeAsync(2000);
    expect(unpinned.device.calls).toEqual([{ kind: "cache", ids: ["a", "b"] }]);
  });

  it("retries a restore that found the store busy 2 s later, at most three tries in all", async () => {
    const { notes, device } = makeNoteStore({ stored: twoNotes() });
    notes.setState({ isSending: true });
    notes.scheduleNoteRestore(600, false);
    await vi.advanceTimersByTimeAsync(600);
    expect(notes.getState().cacheNeedsRetry).toBe(true);
    notes.setState({ isSending: false });
    await vi.advanceTimersByTimeAsync(2000);
    expect(device.calls).toEqual([{ kind: "cache", ids: ["a", "b"] }]);

    device.hold = true;
    notes.resetRestoreGate();
    notes.scheduleNoteRestore(0, false);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(notes.getState().cacheNeedsRetry).toBe(true);
    device.hold = false;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(device.calls).toHaveLength(1);
  });

  it("stops before the next try when cancelled or rescheduled", async () => {
    const { notes, device } = makeNoteStore({ stored: twoNotes() });
    device.outcome = { kind: "error", reason: "busy" };
    notes.scheduleNoteRestore(1000, false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(notes.getState()).toMatchObject({
      cacheNeedsRetry: true,
      errorMessage: "Notes are not on Qorvex yet. We will retry when the device is free.",
    });
    notes.cancelNoteRestore();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(device.calls).toHaveLength(1);

    notes.scheduleNoteRestore(1000, false);
    notes.scheduleNoteRestore(1000, false);
    await vi.advanceTimersByTimeAsync(1000);
    expect(device.calls).toHaveLength(2);
  });

  it("sends nothing during focus, without the device or on an old protocol", async () => {
    const { notes, device, world } = makeNoteStore({ stored: twoNotes() });
    world.focus = true;
    await notes.restorePinnedNoteIfNeeded(false);
    world.focus = false;
    device.version = 6;
    await notes.restorePinnedNoteIfNeeded(false);
    device.isConnected = false;
    await notes.restorePinnedNoteIfNeeded(false);
    expect(device.calls).toEqual([]);
    expect(notes.getState().cacheNeedsRetry).toBe(false);
  });

  it("keeps quiet when the device goes away mid-way and asks again after a thrown failure", async () => {
    const { notes, device } = makeNoteStore({ stored: twoNotes() });
    device.outcome = new Error("NOT_CONNECTED");
    device.pending = Promise.resolve().then(() => {
      device.isConnected = false;
      throw new Error("NOT_CONNECTED");
    });
    await notes.restorePinnedNoteIfNeeded(false);
    expect(notes.getState()).toMatchObject({ errorMessage: null, cacheNeedsRetry: false, isRestoringNote: false });

    device.pending = null;
    device.isConnected = true;
    await notes.restorePinnedNoteIfNeeded(false);
    expect(notes.getState()).toMatchObject({
      cacheNeedsRetry: true,
      errorMessage: "Notes could not be sent to Qorvex. We will retry on reconnect.",
    });
  });

  it("sends the list again on a new link and after the display was cleared", async () => {
    const { notes, device } = makeNoteStore({ stored: twoNotes() });
    await notes.restorePinnedNoteIfNeeded(false);
    await notes.restorePinnedNoteIfNeeded(false);
    device.connection = 2;
    await notes.restorePinnedNoteIfNeeded(false);
    await notes.clearNoteAndReturnToIdle();
    await notes.restorePinnedNoteIfNeeded(false);
    expect(device.calls.map((call) => call.kind)).toEqual(["cache", "cache", "clear", "cache"]);
  });
});
