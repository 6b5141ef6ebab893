// A month calendar for choosing one day.
import { useState } from "react";
import { IconButton } from "../kit/Button";
import { capitalizeFirst, formatDate } from "../texts/dateFormat";
import { type Language } from "../texts/language";
import { addMonths, isSameDay, isSameMonth, localDayKey, monthGridDays, startOfDay, weekDays, type Instant } from "./calendarMath";

export interface CalendarViewProps {
  // A local day value.
  value: Instant;
  onChange: (day: Instant) => void;
  language: Language;
  previousLabel: string;
  nextLabel: string;
}

function firstTwoCharacters(text: string): string {
  return Array.from(text).slice(0, 2).join("");
}

export function CalendarView({ value, onChange, language, previousLabel, nextLabel }: CalendarViewProps) {
  const [viewed, setViewed] = useState(value);
  // A new value from outside shows its own month; paging through months keeps the value.
  const [shownValue, setShownValue] = useState(value);
  if (shownValue !== value) {
    setShownValue(value);
    setViewed(value);
  }

  const today = startOfDay(Date.now());
  const title = capitalizeFirst(formatDate(viewed, language, { month: "long", year: "numeric" }));
  const weekdayNames = weekDays(viewed, language).map((day) =>
    firstTwoCharacters(formatDate(day, language, { weekday: "short" })),
  );

  return (
    <div className="h-calendar">
      <div className="head">
        <IconButton icon="chevronLeft" label={previousLabel} small onClick={() => setViewed((v) => addMonths(v, -1))} />
        <strong>{title}</strong>
        <IconButton icon="chevronRight" label={nextLabel} small onClick={() => setViewed((v) => addMonths(v, 1))} />
      </div>
      <div className="grid">
        {weekdayNames.map((name, index) => (
          <div key={index} className="dow">
            {name}
          </div>
        ))}
        {monthGridDays(viewed, language).map((day) => {
          const classes = ["day"];
          if (!isSameMonth(day, viewed)) classes.push("outside");
          if (day === today) classes.push("today");
          if (isSameDay(day, value)) classes.push("selected");
          return (
            <button
              key={localDayKey(day)}
              type="button"
              className={classes.join(" ")}
              aria-label={formatDate(day, language, { day: "numeric", month: "long", year: "numeric" })}
              aria-current={day === today ? "date" : undefined}
              aria-pressed={isSameDay(day, value)}
              onClick={() => onChange(day)}
            >
              {new Date(day).getDate()}
            </button>
          );
        })}
      </div>
    </div>
  );
}
