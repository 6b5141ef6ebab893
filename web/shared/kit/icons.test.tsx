import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { Icon } from "./Icon";
import { KIT_ICONS, type KitIconName } from "./icons";
import { IconSetStore, loadAllIcons } from "./iconSet";
import { applyWidthClasses } from "./pageWidth";

afterEach(cleanup);

describe("KIT_ICONS", () => {
  it("holds the 118 names, each drawing a square svg at the asked size", () => {
    const names = Object.keys(KIT_ICONS) as KitIconName[];
    expect(names).toHaveLength(118);
    const view = render(
      <div>
        {names.map((name) => (
          <Icon key={name} name={name} size={20} />
        ))}
      </div>,
    );
    const svgs = view.container.querySelectorAll("svg.h-icon");
    expect(svgs).toHaveLength(118);
    for (const svg of svgs) {
      expect((svg as SVGElement).style.width).toBe("20px");
      expect((svg as SVGElement).style.height).toBe("20px");
      expect(svg.querySelector("path")).not.toBeNull();
    }
  });

  it.each<[string, KitIconName, string | undefined, string | null, string | null]>([
    ["hidden from assistive technology without a label", "add", undefined, "true", null],
    ["named when labelled", "add", "Add", null, "img"],
  ])("an icon is %s", (_name, name, label, hidden, role) => {
    const view = render(<Icon name={name} label={label} />);
    const svg = view.container.querySelector("svg")!;
    expect(svg.getAttribute("aria-hidden")).toBe(hidden);
    expect(svg.getAttribute("role")).toBe(role);
    if (label) expect(svg.getAttribute("aria-label")).toBe(label);
  });

  it("marks only sync, undo and send to turn round in right-to-left layouts", () => {
    const view = render(
      <div>
        {(Object.keys(KIT_ICONS) as KitIconName[]).map((name) => (
          <Icon key={name} name={name} data-name={name} />
        ))}
      </div>,
    );
    const mirrored = [...view.container.querySelectorAll("svg.rtl-mirror")].map((svg) => svg.getAttribute("data-name"));
    expect(mirrored.sort()).toEqual(["send", "sync", "undo"]);
  });

  // The first screen draws dozens of icons: a style engine writing rules into the page as each
  // kind first draws is work done before that screen is shown. Their rules are in the kit's sheet.
  it("draws every icon without writing a style rule into the page", () => {
    render(
      <div>
        {(Object.keys(KIT_ICONS) as KitIconName[]).map((name) => (
          <Icon key={name} name={name} />
        ))}
      </div>,
    );
    expect(document.querySelectorAll("style")).toHaveLength(0);
  });

  it("draws nothing for a name outside the set instead of failing", () => {
    const view = render(<Icon name={"notAnIcon" as KitIconName} />);
    expect(view.container.innerHTML).toBe("");
  });
});

describe("the icon table loading after the first screen", () => {
  it("holds an icon's place at its size until the table arrives, then draws it", async () => {
    IconSetStore.setState({ glyphs: { close: KIT_ICONS.close }, complete: false }, true);
    const view = render(
      <div>
        <Icon name="close" size={20} />
        <Icon name="add" size={24} label="Add" />
      </div>,
    );
    const pending = view.container.querySelector("svg.pending") as SVGElement;
    expect(pending.getAttribute("data-icon")).toBe("add");
    expect([pending.style.width, pending.style.height, pending.getAttribute("aria-label")]).toEqual(["24px", "24px", "Add"]);
    expect(view.container.querySelectorAll("svg.h-icon path").length).toBeGreaterThan(0);
    await act(() => loadAllIcons());
    expect(view.container.querySelector("svg.pending")).toBeNull();
    expect(view.container.querySelectorAll("svg.h-icon")).toHaveLength(2);
    for (const svg of view.container.querySelectorAll("svg.h-icon")) expect(svg.querySelector("path")).not.toBeNull();
  });
});

describe("applyWidthClasses", () => {
  it.each([
    [500, ["below-600", "below-720"]],
    [650, ["below-720"]],
    [720, []],
    [1200, []],
  ])("a page body %i px wide gets %j", (width, expected) => {
    const element = document.createElement("div");
    element.className = "h-page-body below-600";
    applyWidthClasses(element, width, [600, 720]);
    expect([...element.classList].filter((name) => name.startsWith("below-"))).toEqual(expected);
  });
});
