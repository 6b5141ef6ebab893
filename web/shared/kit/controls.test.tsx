// Keyboard handling of the kit's controls.
import { cleanup, fireEvent, render } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Notice } from "./Notice";
import { OverlayStore } from "./overlayStore";
import { ProgressBar } from "./ProgressBar";
import { SegmentedControl } from "./SegmentedControl";
import { Select } from "./Select";
import { Stepper } from "./Stepper";
import { TextField } from "./TextField";
import { Toggle } from "./Toggle";

afterEach(() => {
  cleanup();
  OverlayStore.setState(OverlayStore.getInitialState(), true);
});

const SIZES = ["small", "medium", "large"] as const;
type Size = (typeof SIZES)[number];

function Segments({ initial, onChange }: { initial: Size; onChange?: (size: Size) => void }) {
  const [value, setValue] = useState<Size>(initial);
  return (
    <SegmentedControl
      aria-label="Size"
      value={value}
      options={SIZES}
      label={(size) => size.toUpperCase()}
      onChange={(size) => {
        onChange?.(size);
        setValue(size);
      }}
    />
  );
}

describe("SegmentedControl", () => {
  it("puts only the chosen option in the tab order", () => {
    const view = render(<Segments initial="medium" />);
    const tabIndexes = view.getAllByRole("radio").map((radio) => radio.tabIndex);
    expect(tabIndexes).toEqual([-1, 0, -1]);
    expect(view.getByRole("radio", { name: "MEDIUM" }).getAttribute("aria-checked")).toBe("true");
  });

  it.each<[string, Size, string, Size, boolean]>([
    ["Right moves to the next option", "small", "ArrowRight", "medium", true],
    ["Left moves to the previous option", "medium", "ArrowLeft", "small", true],
    ["Right at the last option is ignored", "large", "ArrowRight", "large", false],
    ["Left at the first option is ignored", "small", "ArrowLeft", "small", false],
  ])("%s", (_name, initial, key, expected, changes) => {
    const onChange = vi.fn();
    const view = render(<Segments initial={initial} onChange={onChange} />);
    const current = view.getByRole("radio", { name: initial.toUpperCase() });
    current.focus();
    fireEvent.keyDown(current, { key });
    expect(onChange).toHaveBeenCalledTimes(changes ? 1 : 0);
    const chosen = view.getByRole("radio", { name: expected.toUpperCase() });
    expect(chosen.getAttribute("aria-checked")).toBe("true");
    expect(document.activeElement).toBe(chosen);
  });
});

function Steps({ initial, onChange }: { initial: number; onChange?: (value: number) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <Stepper
      label="Daily goal"
      value={value}
      min={1}
      max={5}
      onChange={(next) => {
        onChange?.(next);
        setValue(next);
      }}
    />
  );
}

describe("Stepper", () => {
  it.each([
    ["Up adds one", 3, "ArrowUp", 4],
    ["Right adds one", 3, "ArrowRight", 4],
    ["Down subtracts one", 3, "ArrowDown", 2],
    ["Left subtracts one", 3, "ArrowLeft", 2],
    ["Up at the maximum is ignored", 5, "ArrowUp", 5],
    ["Down at the minimum is ignored", 1, "ArrowDown", 1],
  ])("%s", (_name, initial, key, expected) => {
    const onChange = vi.fn();
    const view = render(<Steps initial={initial} onChange={onChange} />);
    const spin = view.getByRole("spinbutton", { name: "Daily goal" });
    fireEvent.keyDown(spin, { key });
    expect(spin.getAttribute("aria-valuenow")).toBe(String(expected));
    expect(onChange).toHaveBeenCalledTimes(expected === initial ? 0 : 1);
  });

  it("disables + at the maximum and − at the minimum", () => {
    const atMax = render(<Steps initial={5} />);
    expect((atMax.getByRole("button", { name: "+" }) as HTMLButtonElement).disabled).toBe(true);
    expect((atMax.getByRole("button", { name: "−" }) as HTMLButtonElement).disabled).toBe(false);
    cleanup();
    const atMin = render(<Steps initial={1} />);
    expect((atMin.getByRole("button", { name: "−" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.click(atMin.getByRole("button", { name: "+" }));
    expect(atMin.getByRole("spinbutton").getAttribute("aria-valuenow")).toBe("2");
  });
});

const LANGUAGES = [
  { value: "uz", label: "Oʻzbekcha" },
  { value: "en", label: "English" },
  { value: "ru", label: "Русский" },
];

function Languages({ initial }: { initial: string }) {
  const [value, setValue] = useState(initial);
  return <Select label="Language" value={value} options={LANGUAGES} onChange={setValue} />;
}

describe("Select", () => {
  it.each([
    ["Down chooses the next option", "uz", "ArrowDown", "English"],
    ["Up chooses the previous option", "en", "ArrowUp", "Oʻzbekcha"],
    ["Down at the last option does not wrap", "ru", "ArrowDown", "Русский"],
    ["Up at the first option does not wrap", "uz", "ArrowUp", "Oʻzbekcha"],
    ["an unknown value shows a dash; Down chooses the first", "xx", "ArrowDown", "Oʻzbekcha"],
  ])("%s", (_name, initial, key, expected) => {
    const view = render(<Languages initial={initial} />);
    const button = view.getByRole("button", { name: "Language" });
    if (initial === "xx") expect(button.textContent).toBe("—");
    fireEvent.keyDown(button, { key });
    expect(button.textContent).toBe(expected);
    expect(OverlayStore.getState().menu).toBeNull();
  });

  it("a click opens the shared menu at the button with the chosen option checked; a second click closes it", () => {
    const view = render(<Languages initial="en" />);
    const button = view.getByRole("button", { name: "Language" });
    fireEvent.click(button);
    const menu = OverlayStore.getState().menu;
    expect(menu?.anchor).toBe(button);
    expect(menu?.items.map((item) => typeof item === "object" && "checked" in item && item.checked)).toEqual([
      false,
      true,
      false,
    ]);
    fireEvent.click(button);
    expect(OverlayStore.getState().menu).toBeNull();
  });
});

describe("Toggle and TextField", () => {
  it("a switch asks for the opposite value", () => {
    const onChange = vi.fn();
    const view = render(<Toggle label="Sound" checked onChange={onChange} />);
    const toggle = view.getByRole("switch", { name: "Sound" });
    expect(toggle.getAttribute("aria-checked")).toBe("true");
    fireEvent.click(toggle);
    expect(onChange).toHaveBeenCalledWith(false);
  });

  it("shows the clear button only while the value is not empty", () => {
    const onClear = vi.fn();
    const view = render(<TextField aria-label="Search" value="" onChange={() => {}} onClear={onClear} clearLabel="Tozalash" />);
    expect(view.queryByRole("button", { name: "Tozalash" })).toBeNull();
    view.rerender(<TextField aria-label="Search" value="abc" onChange={() => {}} onClear={onClear} clearLabel="Tozalash" />);
    fireEvent.click(view.getByRole("button", { name: "Tozalash" }));
    expect(onClear).toHaveBeenCalledTimes(1);
    const input = view.getByRole("textbox", { name: "Search" });
    expect(input.getAttribute("spellcheck")).toBe("false");
    expect(input.getAttribute("autocomplete")).toBe("off");
  });
});

describe("Notice and ProgressBar", () => {
  it.each([
    ["danger", "alert"],
    ["warning", "status"],
    ["success", "status"],
    ["info", "status"],
  ] as const)("a %s notice is announced as %s", (tone, role) => {
    const view = render(<Notice tone={tone}>Text</Notice>);
    expect(view.getByRole(role).className).toBe(`h-notice ${tone}`);
  });

  it.each([
    [0.426, "43", "43%"],
    [1.7, "100", "100%"],
    [-0.2, "0", "0%"],
    [Number.NaN, "0", "0%"],
    [null, null, ""],
  ])("value %s reports %s", (value, reported, width) => {
    const view = render(<ProgressBar value={value} />);
    const bar = view.getByRole("progressbar");
    expect(bar.getAttribute("aria-valuenow")).toBe(reported);
    expect(bar.classList.contains("indeterminate")).toBe(value === null);
    expect((bar.firstElementChild as HTMLElement).style.width).toBe(width);
  });
});
