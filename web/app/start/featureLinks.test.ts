import { native } from "../../test/desktop";
import { describe, expect, it, vi } from "vitest";
import { firmwareCloud } from "../../cloud/firmwareCloud";
import { documents } from "../../core/documents";
import { deviceHeartbeat } from "../../cloud/deviceHeartbeat";
import { deviceSession } from "../../device/deviceSession";
import { firmwareUpdater } from "../../device/update/firmwareService";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { MOMENTS_HISTORY_DOCUMENT } from "../../productivity/journal/momentsHistory";
import { TASKS_DOCUMENT, TaskStore } from "../../productivity/tasks/taskStore";
import { newEmptyNote } from "../../shared/notes/note";
import { encodeNotePayload } from "../../productivity/notes/notePayload";
import { linkFeatureStores } from "./featureLinks";

describe("the links the app makes between features", () => {
  it("put the moments journal in the document client before the tasks load", async () => {
    native.answerOnce("kv_load_all", { [TASKS_DOCUMENT]: JSON.stringify([{ id: "a", title: "Report" }]) });
    native.answer("kv_set", null).answer("kv_remove", null);
    await documents.init();
    linkFeatureStores();
    TaskStore.init();
    TaskStore.completeTask({ id: "a" });
    // The task list is saved once the current task has ended, or at a flush.
    await documents.flush();
    const journal = JSON.parse(documents.text(MOMENTS_HISTORY_DOCUMENT) ?? "null") as { taskEvents: { kind: string }[] };
    expect(journal.taskEvents.map((event) => event.kind)).toEqual(["complete"]);
  });

  it("give the device session the moment card's line and the note's payload", () => {
    linkFeatureStores();
    const token = "ab".repeat(16);
    expect(deviceSession.encoders.parseMomentStatus(`QORVEX:MOMENT:${token}:QUEUED`, token)).toBe("QUEUED");
    const note = { ...newEmptyNote(0, "AB-1"), body: "x" };
    vi.useFakeTimers({ now: 1_700_000_000_000, toFake: ["Date"] });
    try {
      expect(deviceSession.encoders.encodeNote(note)).toEqual({ id: "ab-1", payload: encodeNotePayload(note, 1_700_000_000_000) });
    } finally {
      vi.useRealTimers();
    }
  });

  it("give the focus timer the open tasks, the task it starts on, and its lines in the device's vocabulary", () => {
    linkFeatureStores();
    expect(FocusTimer.linkedTasks()?.open.getState()).toBe(TaskStore.openTasks());
    const send = vi.spyOn(deviceSession, "send").mockResolvedValue(true);
    const marked = vi.spyOn(TaskStore, "markFocusStarted");
    try {
      FocusTimer.start({ id: "a", title: "Report", deviceDisplayTitle: "Report", focusDurationSec: 600 });
      expect(marked).toHaveBeenCalledWith("a");
      expect(send.mock.calls.map(([command]) => command.raw)).toEqual(["QORVEX:FOCUS_START:600:600:0:Report::0:0"]);
    } finally {
      FocusTimer.cancel();
      vi.restoreAllMocks();
    }
  });

  it("give the firmware updater the cloud's release operations and the focus timer's session", () => {
    linkFeatureStores();
    expect(firmwareUpdater.cloud).toBe(firmwareCloud);
    const before = FocusTimer.getState().phase;
    try {
      FocusTimer.setState({ phase: "paused" });
      expect(firmwareUpdater.focusActive()).toBe(true);
      FocusTimer.setState({ phase: "idle" });
      expect(firmwareUpdater.focusActive()).toBe(false);
    } finally {
      FocusTimer.setState({ phase: before });
    }
  });

  it("give the firmware updater the device heartbeat for its post-boot check", () => {
    firmwareUpdater.attachHeartbeat(null);
    linkFeatureStores();
    expect(firmwareUpdater.heartbeat).toBe(deviceHeartbeat);
  });
});
