// Hour and minute inputs for a time of day (a minute of day, 0..1439).
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { wholeMinuteOfDay } from "./calendarMath";

export interface TimePickerProps {
  minute: number;
  onChange: (minute: number) => void;
  label: string;
  disabled?: boolean;
}

type Part = "hour" | "minute";

const LIMIT: Record<Part, number> = { hour: 23, minute: 59 };

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

// Any number becomes a valid minute of day, so a bad stored value still shows a time.
function splitMinute(minute: number): { hour: number; minute: number } {
  const whole = wholeMinuteOfDay(minute);
  return { hour: Math.floor(whole / 60), minute: whole % 60 };
}

export function TimePicker({ minute, onChange, label, disabled = false }: TimePickerProps) {
  const time = splitMinute(minute);

  // Each part changes alone: minutes wrap within their hour, never carrying into it.
  const withPart = (part: Part, value: number) =>
    part === "hour" ? value * 60 + time.minute : time.hour * 60 + value;

  return (
    <div className={disabled ? "h-time disabled" : "h-time"} role="group" aria-label={label}>
      <TimePart
        value={time.hour}
        limit={LIMIT.hour}
        label={`${label} HH`}
        disabled={disabled}
        onCommit={(value) => onChange(withPart("hour", value))}
      />
      <span aria-hidden="true">:</span>
      <TimePart
        value={time.minute}
        limit={LIMIT.minute}
        label={`${label} MM`}
        disabled={disabled}
        onCommit={(value) => onChange(withPart("minute", value))}
      />
    </div>
  );
}

interface TimePartProps {
  value: number;
  limit: number;
  label: string;
  disabled: boolean;
  onCommit: (value: number) => void;
}

function TimePart({ value, limit, label, disabled, onCommit }: TimePartProps) {
  const [edit, setEdit] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);

  const step = (delta: number) => {
    setEdit(null);
    onCommit((value + delta + limit + 1) % (limit + 1));
  };

  // The wheel listener is registered by hand: React's is passive and could not keep the page
  // from scrolling while the user turns the wheel over the input.
  const wheel = useRef({ step, disabled });
  wheel.current = { step, disabled };
  useEffect(() => {
    const element = input.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (wheel.current.disabled || event.deltaY === 0) return;
      event.preventDefault();
      wheel.current.step(event.deltaY < 0 ? 1 : -1);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const commit = () => {
    if (edit === null) return;
    setEdit(null);
    const typed = Number.parseInt(edit, 10);
    if (Number.isNaN(typed)) return;
    onCommit(Math.min(limit, Math.max(0, typed)));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowUp" || event.key === "ArrowDown") {
      event.preventDefault();
      step(event.key === "ArrowUp" ? 1 : -1);
    } else if (event.key === "Enter") {
      event.currentTarget.blur();
    }
  };

  return (
    <input
      ref={input}
      type="text"
      inputMode="numeric"
      aria-label={label}
      disabled={disabled}
      value={edit ?? twoDigits(value)}
      onFocus={(event) => {
        setEdit(twoDigits(value));
        event.currentTarget.select();
      }}
      onChange={(event) => setEdit(event.currentTarget.value.replace(/\D/g, "").slice(0, 2))}
      onBlur={commit}
      onKeyDown={onKeyDown}
    />
  );
}
