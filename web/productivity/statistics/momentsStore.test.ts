import { describe, expect, it } from "vitest";
import { createMomentsStore } from "./momentsStore";

describe("MomentsStore", () => {
  it("opens and closes the moments of a snapshot", () => {
    const moments = createMomentsStore();
    const snapshot = { week: 1 };
    moments.openMoments(snapshot);
    expect(moments.getState().moments).toBe(snapshot);
    moments.closeMoments();
    expect(moments.getState().moments).toBeNull();
  });
});
