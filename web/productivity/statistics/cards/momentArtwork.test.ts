import { describe, expect, it } from "vitest";
import { DEFAULT_PRIVACY, projectMoment, type MomentInput } from "../momentProjection";
import { snapshotWith } from "../testSnapshot";
import { renderMomentArtwork } from "./momentArtwork";
import type { ArtworkFormat } from "./momentTimeline";
import { recordingContext } from "./testCanvas";

function card(fields: Partial<MomentInput>, values = { focusSeconds: 5400, tasks: 2, habits: 3, habitTargets: 4, sessions: 2 }) {
  return projectMoment({
    momentId: "0f8e6c1a-3b2d-4c5e-9f70-112233445566",
    snapshot: snapshotWith(values, { taskGoal: { numerator: 3, denominator: 4 } }),
    template: 1,
    primaryMetricKey: "habits",
    supportingMetricKeys: ["focusSeconds", "tasks"],
    themeId: 0,
    privacyOptions: DEFAULT_PRIVACY,
    reducedMotion: false,
    name: "Aziza",
    ...fields,
  });
}

function draw(format: ArtworkFormat, fields: Partial<MomentInput>, seconds = 2.2) {
  const recording = recordingContext();
  renderMomentArtwork(recording.context, card(fields), format, { seconds, reducedMotion: false });
  return recording;
}

describe("moment artwork", () => {
  it.each(["device", "square"] as const)("shows a Liquid card's goal of 3 of 4 as 75%% and Pulse's as planned (%s)", (format) => {
    expect(draw(format, { themeId: 1 }).texts.map((t) => t.text)).toContain("75%");
    const pulse = draw(format, { themeId: 0 }).texts.map((t) => t.text);
    expect(pulse).toContain("3 / 4 planned");
    expect(pulse).not.toContain("75%");
  });

  it("draws the device format from the device's own texts and the square from the projection", () => {
    const device = draw("device", { primaryMetricKey: "focusSeconds", themeId: 2 }).texts.map((t) => t.text);
    expect(device).toContain("hours . minutes");
    expect(device).toContain("Qorvex");
    const square = draw("square", { primaryMetricKey: "focusSeconds", themeId: 2 }).texts.map((t) => t.text);
    expect(square).toContain("hours · minutes");
    expect(square).toContain("2  Tasks completed");
    expect(draw("square", {}).texts.map((t) => t.text)).toContain("1:30  Focus time");
  });

  it("shrinks a long device title to 12 and ends it with an ellipsis", () => {
    const recording = recordingContext();
    const projection = { ...card({}), title: "A remarkably long moment title that the small display cannot hold at all" };
    renderMomentArtwork(recording.context, projection, "device");
    const title = recording.texts.find((t) => t.text.startsWith("A remarkably"));
    expect(title).toMatchObject({ size: 12, x: 70 });
    expect(title?.text.endsWith("…")).toBe(true);
  });

  it("lights two thirds of Pulse's dots for a goal of 2 of 3 in the last frame, none at the start", () => {
    const dots = (seconds: number) =>
      draw("square", { primaryMetricKey: "tasks" }, seconds).shapes.filter((shape) => shape.kind === "arc");
    // The snapshot's task goal is replaced by 2 of 3 here.
    const recording = recordingContext();
    const projection = { ...card({ primaryMetricKey: "tasks" }), goal: { numerator: 2, denominator: 3 } };
    renderMomentArtwork(recording.context, projection, "square");
    const ring = recording.shapes.filter((shape) => shape.kind === "arc");
    const lit = ring.filter((dot) => dot.colour === "rgba(0, 217, 149, 1)").length;
    expect(Math.abs(lit / ring.length - 2 / 3)).toBeLessThan(0.01);
    expect(dots(0).every((dot) => dot.alpha === 0)).toBe(true);
  });

  it("fades every text in with the timeline and holds the story's closing line", () => {
    const early = draw("square", {}, 0.1);
    expect(early.texts).toEqual([]);
    const story = draw("story", {}).texts.map((t) => t.text);
    expect(story).toContain("Your recorded moment.");
    expect(story).toContain("Daily win");
  });
});

describe("the story", () => {
  const story = (values: Parameters<typeof snapshotWith>[0], snapshot: Parameters<typeof snapshotWith>[1] = {}, primary: MomentInput["primaryMetricKey"] = "focusSeconds") => {
    const projection = projectMoment({
      momentId: "m",
      snapshot: snapshotWith(values, snapshot),
      template: 1,
      primaryMetricKey: primary,
      supportingMetricKeys: ["tasks"],
      themeId: 0,
      privacyOptions: DEFAULT_PRIVACY,
      reducedMotion: true,
      name: "",
    });
    const recording = recordingContext();
    renderMomentArtwork(recording.context, projection, "story");
    return { projection, texts: recording.texts };
  };

  it.each([
    { name: "a notice", values: { focusSeconds: 5400, tasks: 2 }, snapshot: { dataWarnings: ["partial"] }, once: "Recorded history", closing: "Your recorded moment." },
    { name: "a zero result", values: { focusSeconds: 0, tasks: 0 }, snapshot: {}, once: "No focus recorded today yet", closing: "Your recorded moment." },
    { name: "a zero result beside a goal", values: { tasks: 0 }, snapshot: { taskGoal: { numerator: 0, denominator: 2 } }, primary: "tasks" as const, once: "Your recorded result so far", closing: "Your recorded result so far" },
  ])("shows each text once, with $name", ({ values, snapshot, primary, once, closing }) => {
    const { texts } = story(values, snapshot, primary);
    expect(texts.filter((t) => t.text === once)).toHaveLength(1);
    expect(texts.at(-1)?.text).toBe(closing);
  });

  it("stands in the middle of the tall format, leaving as much room below as above", () => {
    const { texts } = story({ focusSeconds: 5400, tasks: 2 });
    // The story's own brand row opens it and its closing line ends it; the card between them
    // is drawn in its own units.
    const brand = texts.find((t) => t.text === "Qorvex")!;
    const closing = texts.at(-1)!;
    const above = brand.y - brand.size;
    const below = 1920 - (closing.y + 120);
    expect(Math.abs(above - below)).toBeLessThan(60);
  });
});

describe("the Spark card on the device", () => {
  it("gives its supporting lines the place of the notice, which they would overlap", () => {
    const fields = { template: 5 as const, themeId: 3, primaryMetricKey: "tasks" as const };
    const snapshot = { dataWarnings: ["partial"], milestoneEvidence: { focus10h: 1 } };
    const projection = (supporting: MomentInput["supportingMetricKeys"]) =>
      projectMoment({
        momentId: "m",
        snapshot: snapshotWith({ focusSeconds: 5400, tasks: 2 }, snapshot),
        supportingMetricKeys: supporting,
        privacyOptions: DEFAULT_PRIVACY,
        reducedMotion: true,
        name: "",
        ...fields,
      });
    const texts = (supporting: MomentInput["supportingMetricKeys"]) => {
      const recording = recordingContext();
      renderMomentArtwork(recording.context, projection(supporting), "device");
      return recording.texts.filter((t) => t.y > 170 && t.y < 220).map((t) => t.text);
    };
    expect(texts(["tasks"])).toEqual(["2 Tasks completed"]);
    expect(texts([])).toEqual(["Recorded history"]);
  });
});
