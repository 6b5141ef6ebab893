import { afterEach, describe, expect, it, vi } from "vitest";
import { emptyLinks, FrameLinkStore } from "../shared/feature/frameLinks";
import type { FeatureRegistration } from "../shared/feature/registration";
import { SECTIONS } from "../shared/feature/sections";
import { FEATURES, featureStartServices, linkFeatures } from "./features";
import { frameRegistry } from "./frame/registry";

afterEach(() => FrameLinkStore.setState(emptyLinks(), true));

const page = () => Promise.resolve({ default: () => null });
const editor = () => Promise.resolve({ default: () => null });

describe("the main window's features", () => {
  it.each(SECTIONS.map((section) => [section]))("one feature owns the section %s", (section) => {
    const owners = FEATURES.filter((feature) => feature.pages && section in feature.pages).map((f) => f.name);
    expect(owners).toHaveLength(1);
  });

  it("name each feature once", () => {
    const names = FEATURES.map((feature) => feature.name);
    expect(new Set(names).size).toBe(names.length);
  });
});

describe("a registration", () => {
  const habits: FeatureRegistration = {
    name: "habits",
    pages: { habits: page, today: null },
    screens: { taskEditor: editor },
    services: { habits: { init: vi.fn(), maintain: vi.fn() } },
    links: { habits: { completeHabit: vi.fn() } },
  };
  const notes: FeatureRegistration = { name: "notes", pages: { notes: null } };

  it("puts its built pages and its screens in the frame's registry, and leaves placeholders out", () => {
    expect(frameRegistry([habits, notes])).toEqual({ sections: { habits: page }, taskEditor: editor });
  });

  it("hands its services to the start sequence", () => {
    expect(featureStartServices([habits, notes])).toEqual({ habits: habits.services!.habits });
  });

  it("plugs its links into the frame and leaves the others as they were", () => {
    const support = FrameLinkStore.getState().support;
    linkFeatures([habits, notes, { name: "device", links: { device: null } }]);
    expect(FrameLinkStore.getState()).toMatchObject({ habits: habits.links!.habits, device: null, support });
  });

  it("without links leaves the frame's links alone", () => {
    const before = FrameLinkStore.getState();
    linkFeatures([notes]);
    expect(FrameLinkStore.getState()).toBe(before);
  });
});
