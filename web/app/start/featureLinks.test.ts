import { native } from "../../test/desktop";
import { describe, expect, it } from "vitest";
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { MOMENTS_HISTORY_DOCUMENT } from "../../productivity/statistics/momentsHistory";
import { TASKS_DOCUMENT, TaskStore } from "../../productivity/tasks/taskStore";
import { linkFeatureStores } from "./featureLinks";

describe("the links the app makes between features", () => {
  it("put the moments journal in the document client before the tasks load", async () => {
    native.answerOnce("kv_load_all", { [TASKS_DOCUMENT]: JSON.stringify([{ id: "a", title: "Report" }]) });
    native.answer("kv_set", null).answer("kv_remove", null);
    await documents.init();
    linkFeatureStores();
    TaskStore.init();
    TaskStore.completeTask({ id: "a" });
    const journal = JSON.parse(documents.text(MOMENTS_HISTORY_DOCUMENT) ?? "null") as { taskEvents: { kind: string }[] };
    expect(journal.taskEvents.map((event) => event.kind)).toEqual(["complete"]);
  });

  it("give the device session the moment card's line and leave its note encoder alone", () => {
    const encodeNote = deviceSession.encoders.encodeNote;
    linkFeatureStores();
    const token = "ab".repeat(16);
    expect(deviceSession.encoders.parseMomentStatus(`QORVEX:MOMENT:${token}:QUEUED`, token)).toBe("QUEUED");
    expect(deviceSession.encoders.encodeNote).toBe(encodeNote);
  });
});
