// A select-like button showing a day; it opens a month calendar in a popover.
import { useState } from "react";
import { Icon } from "../kit/Icon";
import { Popover } from "../kit/Popover";
import { formatDate } from "../texts/dateFormat";
import { type Language } from "../texts/language";
import { CalendarView } from "./CalendarView";
import type { Instant } from "./calendarMath";

export interface DatePickerProps {
  // A local day value.
  value: Instant;
  onChange: (day: Instant) => void;
  language: Language;
  label: string;
  previousLabel: string;
  nextLabel: string;
  disabled?: boolean;
}

export function DatePicker({ value, onChange, language, label, previousLabel, nextLabel, disabled = false }: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const text = formatDate(value, language, { weekday: "short", day: "numeric", month: "long", year: "numeric" });

  return (
    <>
      <button
        ref={setAnchor}
        type="button"
        className="h-select"
        style={{ minWidth: 190 }}
        aria-label={label}
        aria-haspopup="dialog"
        aria-expanded={open}
        disabled={disabled}
        onClick={() => setOpen((isOpen) => !isOpen)}
      >
        <span className="value">{text}</span>
        <Icon name="calendar" size={15} className="chev" />
      </button>
      <Popover anchor={anchor} open={open && !disabled} onClose={() => setOpen(false)} align="start">
        <CalendarView
          value={value}
          language={language}
          previousLabel={previousLabel}
          nextLabel={nextLabel}
          onChange={(day) => {
            setOpen(false);
            onChange(day);
          }}
        />
      </Popover>
    </>
  );
}
