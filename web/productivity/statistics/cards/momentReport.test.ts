import { inflateSync } from "node:zlib";
import { describe, expect, it, vi } from "vitest";
import { DEFAULT_PRIVACY, projectMoment } from "../momentProjection";
import { snapshotWith } from "../testSnapshot";
import { createMomentReporter } from "./momentReport";

// A 1 by 1 PNG stands in for the card, which needs a real canvas.
const PNG = Uint8Array.from(
  atob("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="),
  (c) => c.charCodeAt(0),
);

// The texts of each page, read from the PDF's compressed content streams in page order.
function pageTexts(bytes: Uint8Array): string[][] {
  const raw = Buffer.from(bytes).toString("latin1");
  const pages: string[][] = [];
  for (const match of raw.matchAll(/\/FlateDecode[^>]*>>\r?\nstream\r?\n([\s\S]*?)\r?\nendstream/g)) {
    const content = inflateSync(Buffer.from(match[1], "latin1")).toString("latin1");
    if (!content.includes("BT")) continue;
    pages.push([...content.matchAll(/\(((?:\\.|[^\\)])*)\) Tj/g)].map((m) => m[1].replace(/\\(.)/g, "$1").replace(/\xb7/g, "·")));
  }
  return pages;
}

function projection(details: boolean, buckets = 7) {
  const snapshot = snapshotWith(
    { focusSeconds: 5400, tasks: 2, habits: 3, habitTargets: 4, sessions: 2 },
    {
      buckets,
      habitSummaries: Array.from({ length: 40 }, (_, day) => ({
        dayKey: `2026-02-${String((day % 28) + 1).padStart(2, "0")}`,
        observedAt: day,
        values: [{ title: `Habit ${day}`, count: 1, target: 2, unit: "checkIn" }],
      })) as never,
    },
  );
  return projectMoment({
    momentId: "m",
    snapshot,
    template: buckets > 1 ? 4 : 1,
    primaryMetricKey: "focusSeconds",
    supportingMetricKeys: ["tasks"],
    themeId: 0,
    privacyOptions: { ...DEFAULT_PRIVACY, showDetails: details },
    reducedMotion: true,
    name: "",
  });
}

describe("the moment report", () => {
  it("puts the card alone on page 1 and frames every details page with its header and numbered footer", async () => {
    const systemFont = vi.fn(async (_names: string[]): Promise<string | null> => null);
    const render = createMomentReporter({ systemFont, cardPng: async () => PNG });
    const bytes = await render(projection(true));
    expect(Buffer.from(bytes.subarray(0, 5)).toString()).toBe("%PDF-");
    const pages = pageTexts(bytes);
    expect(pages.length).toBeGreaterThanOrEqual(3);
    expect(pages[0]).not.toContain("QORVEX");
    expect(pages[0].some((text) => text.startsWith("Qorvex ·"))).toBe(false);
    expect(pages[0]).toContain("Report details on the following pages");
    pages.slice(1).forEach((texts, index) => {
      expect(texts[0]).toBe("QORVEX");
      expect(texts[1]).toBe("Weekly recap · Mar 10, 2026");
      expect(texts[texts.length - 1]).toBe(`Qorvex · ${index + 2}`);
    });
    const all = pages.flat();
    expect(all).toContain("Recorded focus");
    expect(all).toContain("Selected details");
    expect(all.filter((text) => /^2026-02-\d\d · Habit/.test(text))).toHaveLength(28);
    // None found is asked once per run, regular fonts first, and never the bold ones without a regular one.
    await render(projection(false));
    expect(systemFont).toHaveBeenCalledTimes(1);
    expect(systemFont.mock.calls[0][0]).toEqual(["segoeui.ttf", "SegoeUI.ttf", "Arial Unicode.ttf", "Arial.ttf", "DejaVuSans.ttf"]);
  });

  it("leaves out the details section without details and uses Helvetica without a system font", async () => {
    const render = createMomentReporter({ systemFont: async () => null, cardPng: async () => PNG });
    const bytes = await render(projection(false, 1));
    const raw = Buffer.from(bytes).toString("latin1");
    expect(raw).toContain("/BaseFont /Helvetica");
    expect(raw).not.toContain(QORVEX_FAMILY);
    expect(pageTexts(bytes).flat()).not.toContain("Selected details");
  });

  it("is rebuilt in Helvetica when the system font cannot be embedded", async () => {
    const systemFont = vi.fn(async (names: string[]) => (names.includes("Arial.ttf") ? btoa("not a font at all") : null));
    const render = createMomentReporter({ systemFont, cardPng: async () => PNG });
    const raw = Buffer.from(await render(projection(false, 1))).toString("latin1");
    expect(raw).toContain("/BaseFont /Helvetica");
    expect(systemFont).toHaveBeenCalledTimes(2);
  });

  // A font is a megabyte of text: it is not held from one report to the next.
  it.each([
    ["found fonts are asked for again by the next report", "Arial.ttf", ["regular", "bold", "regular", "bold"]],
    ["a system without a regular font is asked once", "none", ["regular"]],
  ])("%s", async (_case, has, asked) => {
    const kinds: string[] = [];
    const systemFont = async (names: string[]) => {
      kinds.push(names.includes("DejaVuSans-Bold.ttf") ? "bold" : "regular");
      return names.includes(has) ? btoa("not a font at all") : null;
    };
    const render = createMomentReporter({ systemFont, cardPng: async () => PNG });
    await render(projection(false, 1));
    await render(projection(false, 1));
    expect(kinds).toEqual(asked);
  });
});

const QORVEX_FAMILY = "QorvexSans";
