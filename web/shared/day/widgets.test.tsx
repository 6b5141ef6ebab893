import { fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { CalendarView } from "./CalendarView";
import { DatePicker } from "./DatePicker";
import { PageShell } from "../kit/PageShell";

// Pinned before any date below is built.
const savedZone = process.env.TZ;
process.env.TZ = "Asia/Tashkent";
afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

const day = (y: number, m: number, d: number) => new Date(y, m - 1, d).getTime();

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date(2024, 4, 20, 15, 0));
});

function dayButtons(): HTMLButtonElement[] {
  return Array.from(document.querySelectorAll<HTMLButtonElement>(".h-calendar .grid button"));
}

function headers(): string[] {
  return Array.from(document.querySelectorAll(".h-calendar .dow")).map((e) => e.textContent ?? "");
}

function renderCalendar(value: number, language: "en" | "ru" | "uz" = "en") {
  const onChange = vi.fn();
  const view = render(
    <CalendarView value={value} onChange={onChange} language={language} previousLabel="Previous" nextLabel="Next" />,
  );
  return { onChange, ...view };
}

describe("CalendarView", () => {
  it("lays out May 2024 from Sunday in English", () => {
    renderCalendar(day(2024, 5, 15));
    expect(document.querySelector(".h-calendar .head strong")?.textContent).toBe("May 2024");
    expect(headers()).toEqual(["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]);
    const buttons = dayButtons();
    expect(buttons).toHaveLength(35);
    expect(buttons.map((b) => b.textContent).slice(0, 5)).toEqual(["28", "29", "30", "1", "2"]);
    expect(buttons[0].className).toBe("day outside");
    expect(buttons[3].className).toBe("day");
    expect(buttons[17].textContent).toBe("15");
    expect(buttons[17].className).toBe("day selected");
    expect(buttons[22].textContent).toBe("20");
    expect(buttons[22].className).toBe("day today");
    expect(buttons[34].className).toBe("day outside");
  });

  it("starts the week on Monday in Russian, with two-letter weekday names", () => {
    renderCalendar(day(2024, 5, 15), "ru");
    expect(headers()).toEqual(["пн", "вт", "ср", "чт", "пт", "сб", "вс"]);
    expect(dayButtons()[0].textContent).toBe("29");
    expect(document.querySelector(".h-calendar .head strong")?.textContent).toMatch(/^Май 2024/);
  });

  it("pages through months and reports the chosen day value", () => {
    const { onChange } = renderCalendar(day(2024, 5, 15));
    fireEvent.click(screen.getByLabelText("Previous"));
    expect(document.querySelector(".h-calendar .head strong")?.textContent).toBe("April 2024");
    // Nothing is selected or today in April.
    expect(dayButtons().filter((b) => /selected|today/.test(b.className))).toHaveLength(0);
    fireEvent.click(dayButtons().find((b) => b.textContent === "30")!);
    expect(onChange).toHaveBeenCalledWith(day(2024, 4, 30));
    fireEvent.click(screen.getByLabelText("Next"));
    fireEvent.click(screen.getByLabelText("Next"));
    expect(document.querySelector(".h-calendar .head strong")?.textContent).toBe("June 2024");
    fireEvent.click(dayButtons()[0]);
    expect(onChange).toHaveBeenLastCalledWith(day(2024, 5, 26));
  });

  it("shows the month of a value that changes from outside", () => {
    const { rerender } = renderCalendar(day(2024, 5, 15));
    rerender(<CalendarView value={day(2025, 1, 3)} onChange={() => undefined} language="en" previousLabel="Previous" nextLabel="Next" />);
    expect(document.querySelector(".h-calendar .head strong")?.textContent).toBe("January 2025");
  });
});

function PickerHarness({ disabled = false, onChange }: { disabled?: boolean; onChange: (d: number) => void }) {
  const [value, setValue] = useState(day(2024, 5, 15));
  return (
    <DatePicker
      value={value}
      onChange={(d) => {
        onChange(d);
        setValue(d);
      }}
      language="en"
      label="Due date"
      previousLabel="Previous"
      nextLabel="Next"
      disabled={disabled}
    />
  );
}

describe("DatePicker", () => {
  it("shows the day and opens a calendar that closes on a choice", () => {
    const onChange = vi.fn();
    render(<PickerHarness onChange={onChange} />);
    const button = screen.getByLabelText("Due date");
    expect(button.textContent).toBe("Wed, May 15, 2024");
    expect(button.className).toBe("h-select");
    expect(document.querySelector(".h-popover")).toBeNull();
    fireEvent.click(button);
    expect(document.querySelector(".h-popover .h-calendar")).not.toBeNull();
    fireEvent.click(dayButtons().find((b) => b.textContent === "21")!);
    expect(onChange).toHaveBeenCalledWith(day(2024, 5, 21));
    expect(document.querySelector(".h-popover")).toBeNull();
    expect(button.textContent).toBe("Tue, May 21, 2024");
  });

  it("closes on a second click and on Escape", () => {
    render(<PickerHarness onChange={() => undefined} />);
    const button = screen.getByLabelText("Due date");
    fireEvent.click(button);
    fireEvent.click(button);
    expect(document.querySelector(".h-popover")).toBeNull();
    fireEvent.click(button);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(document.querySelector(".h-popover")).toBeNull();
  });

  it("does nothing while disabled", () => {
    render(<PickerHarness disabled onChange={() => undefined} />);
    const button = screen.getByLabelText("Due date") as HTMLButtonElement;
    expect(button.disabled).toBe(true);
    fireEvent.click(button);
    expect(document.querySelector(".h-popover")).toBeNull();
  });
});

describe("PageShell", () => {
  it.each([
    ["with a subtitle and actions", { subtitle: "Plan the day", actions: <button>New</button> }, "Plan the day", true],
    ["without a subtitle", {}, "\u00a0", false],
    ["with an empty subtitle", { subtitle: "" }, "\u00a0", false],
  ])("%s", (_name, props, subtitle, hasActions) => {
    const { container } = render(
      <PageShell title="Today" {...props}>
        <p>content</p>
      </PageShell>,
    );
    expect(container.querySelector(".h-page-header h1")?.textContent).toBe("Today");
    expect(container.querySelector(".h-page-header p")?.textContent).toBe(subtitle);
    expect(container.querySelector(".h-page-actions") !== null).toBe(hasActions);
    expect(container.querySelector(".h-page-scroll > .h-page-body")?.textContent).toBe("content");
  });

  it("a fixed page has no scrolling body", () => {
    const { container } = render(
      <PageShell title="Notes" scrolls={false}>
        <p>content</p>
      </PageShell>,
    );
    expect(container.querySelector(".h-page-scroll")).toBeNull();
    expect(container.querySelector(".h-page > .h-page-fixed")?.textContent).toBe("content");
  });
});
