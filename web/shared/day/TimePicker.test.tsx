import { act, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";
import { TimePicker } from "./TimePicker";

function Harness({ start, disabled = false, onChange }: { start: number; disabled?: boolean; onChange?: (m: number) => void }) {
  const [minute, setMinute] = useState(start);
  return (
    <TimePicker
      minute={minute}
      label="Wake"
      disabled={disabled}
      onChange={(m) => {
        onChange?.(m);
        setMinute(m);
      }}
    />
  );
}

function setUp(start: number, disabled = false) {
  const onChange = vi.fn();
  render(<Harness start={start} disabled={disabled} onChange={onChange} />);
  const hour = screen.getByLabelText("Wake HH") as HTMLInputElement;
  const minute = screen.getByLabelText("Wake MM") as HTMLInputElement;
  const shown = () => `${hour.value}:${minute.value}`;
  return { hour, minute, shown, onChange };
}

function type(input: HTMLInputElement, text: string) {
  fireEvent.focus(input);
  fireEvent.change(input, { target: { value: text } });
  fireEvent.blur(input);
}

function key(input: HTMLInputElement, name: string) {
  fireEvent.focus(input);
  fireEvent.keyDown(input, { key: name });
}

describe("TimePicker", () => {
  it("shows both parts with two digits in a labelled group", () => {
    const { shown, hour } = setUp(7 * 60 + 5);
    expect(shown()).toBe("07:05");
    expect(screen.getByRole("group", { name: "Wake" })).toBeTruthy();
    expect(hour.inputMode).toBe("numeric");
  });

  it.each([
    ["typing 7 in the hour", "hour", "7", "07:30", 7 * 60 + 30],
    ["typing 99 in the hour", "hour", "99", "23:30", 23 * 60 + 30],
    ["typing 99 in the minute", "minute", "99", "10:59", 10 * 60 + 59],
    ["typing 0 in the minute", "minute", "0", "10:00", 10 * 60],
    ["letters are dropped", "hour", "1a2", "12:30", 12 * 60 + 30],
    ["only two digits are kept", "minute", "4567", "10:45", 10 * 60 + 45],
  ] as const)("%s", (_name, part, text, expected, minuteOfDay) => {
    const picker = setUp(10 * 60 + 30);
    type(part === "hour" ? picker.hour : picker.minute, text);
    expect(picker.shown()).toBe(expected);
    expect(picker.onChange).toHaveBeenLastCalledWith(minuteOfDay);
  });

  it("leaving an input whose text is empty changes nothing", () => {
    const { hour, shown, onChange } = setUp(10 * 60 + 30);
    type(hour, "");
    expect(shown()).toBe("10:30");
    expect(onChange).not.toHaveBeenCalled();
  });

  it("selects the part on focus", () => {
    const { minute } = setUp(10 * 60 + 30);
    fireEvent.focus(minute);
    expect([minute.selectionStart, minute.selectionEnd]).toEqual([0, 2]);
  });

  it.each([
    ["up on hour 23 wraps to 00", 23 * 60 + 15, "hour", "ArrowUp", "00:15"],
    ["down on hour 00 wraps to 23", 15, "hour", "ArrowDown", "23:15"],
    ["up on minute 59 keeps the hour", 9 * 60 + 59, "minute", "ArrowUp", "09:00"],
    ["down on minute 00 keeps the hour", 9 * 60, "minute", "ArrowDown", "09:59"],
    ["up on hour 08", 8 * 60, "hour", "ArrowUp", "09:00"],
  ] as const)("arrow %s", (_name, start, part, arrow, expected) => {
    const picker = setUp(start);
    key(part === "hour" ? picker.hour : picker.minute, arrow);
    expect(picker.shown()).toBe(expected);
  });

  it("an arrow drops the text being typed", () => {
    const { hour, shown, onChange } = setUp(8 * 60);
    fireEvent.focus(hour);
    fireEvent.change(hour, { target: { value: "2" } });
    fireEvent.keyDown(hour, { key: "ArrowUp" });
    expect(shown()).toBe("09:00");
    fireEvent.blur(hour);
    expect(shown()).toBe("09:00");
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("Enter commits the typed text", () => {
    const { minute, shown } = setUp(8 * 60);
    minute.focus();
    fireEvent.change(minute, { target: { value: "45" } });
    act(() => {
      fireEvent.keyDown(minute, { key: "Enter" });
    });
    expect(document.activeElement).not.toBe(minute);
    expect(shown()).toBe("08:45");
  });

  it.each([
    [-100, "hour", "09:00"],
    [100, "hour", "07:00"],
    [-3, "minute", "08:01"],
  ] as const)("the wheel with delta %i over the %s", (deltaY, part, expected) => {
    const picker = setUp(8 * 60);
    const event = new WheelEvent("wheel", { deltaY, bubbles: true, cancelable: true });
    act(() => {
      (part === "hour" ? picker.hour : picker.minute).dispatchEvent(event);
    });
    expect(picker.shown()).toBe(expected);
    // The page does not scroll while the wheel sets the time.
    expect(event.defaultPrevented).toBe(true);
  });

  it("a disabled picker ignores the wheel and disables its inputs", () => {
    const { hour, minute, shown, onChange } = setUp(8 * 60, true);
    act(() => {
      hour.dispatchEvent(new WheelEvent("wheel", { deltaY: -100, bubbles: true, cancelable: true }));
    });
    expect(shown()).toBe("08:00");
    expect(onChange).not.toHaveBeenCalled();
    expect(hour.disabled && minute.disabled).toBe(true);
    expect(screen.getByRole("group").className).toBe("h-time disabled");
  });

  it("an out-of-range minute of day still shows a time", () => {
    expect(setUp(5000).shown()).toBe("23:59");
  });
});
