// The tasks on a calendar: a month grid or a week list beside the agenda of the chosen day.
import { useLayoutEffect, useRef, useState, type RefObject } from "react";
import { SettingsStore, useTranslate } from "../../../shared/settings/settingsStore";
import { Button, IconButton } from "../../../shared/kit/Button";
import { PageShell } from "../../../shared/kit/PageShell";
import { contentWidth } from "../../../shared/kit/pageWidth";
import { SegmentedControl } from "../../../shared/kit/SegmentedControl";
import { addDays, addMonths, startOfDay, weekDays, type Instant } from "../../../shared/day/calendarMath";
import { capitalizeFirst, formatDate } from "../../../shared/texts/dateFormat";
import { NewTaskButton } from "../NewTaskButton";
import { CalendarAgenda } from "./CalendarAgenda";
import { MonthGrid, WeekList } from "./CalendarSurface";
import { LoadErrorState, useLoadError, useNewTaskRequest } from "./taskPageParts";

export type CalendarView = "month" | "week";
const VIEWS: readonly CalendarView[] = ["month", "week"];
// From this page width the agenda stands beside the calendar.
export const WIDE_LAYOUT_PX = 1040;

export function movedAnchor(anchor: Instant, view: CalendarView, step: 1 | -1): Instant {
  return view === "month" ? addMonths(anchor, step) : addDays(anchor, 7 * step);
}

// The layout the calendar was last drawn in. The window's width seldom changes between two
// visits, so a visit draws that layout at once, and the measure below only confirms it.
let lastWide = false;

// Measured before the page is first painted, so that a wide window never shows the narrow
// layout for a frame (nor lays the page out twice on the way). `shown` names what puts the
// element in the page.
function useWideLayout(page: RefObject<HTMLElement | null>, shown: boolean): boolean {
  const [wide, setWide] = useState(lastWide);
  useLayoutEffect(() => {
    const element = page.current;
    if (!element) return;
    const apply = (width: number) => {
      lastWide = width >= WIDE_LAYOUT_PX;
      setWide(lastWide);
    };
    apply(contentWidth(element));
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => apply(entry.contentRect.width));
    observer.observe(element);
    return () => observer.disconnect();
  }, [page, shown]);
  return wide;
}

export function CalendarPage() {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const loadError = useLoadError();
  const [anchor, setAnchor] = useState(() => Date.now());
  const [selected, setSelected] = useState(() => startOfDay(Date.now()));
  const [view, setView] = useState<CalendarView>("month");
  const [showDone, setShowDone] = useState(false);
  const page = useRef<HTMLDivElement>(null);
  const agenda = useRef<HTMLDivElement>(null);
  const wide = useWideLayout(page, !loadError);
  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  useNewTaskRequest(() => selectedRef.current);

  const select = (day: Instant) => {
    setSelected(startOfDay(day));
    setShowDone(false);
    if (!wide) agenda.current?.scrollIntoView?.({ behavior: "smooth", block: "start" });
  };
  const move = (step: 1 | -1) => {
    const next = movedAnchor(anchor, view, step);
    setAnchor(next);
    setSelected(startOfDay(next));
    setShowDone(false);
  };
  const goToday = () => {
    const now = Date.now();
    setAnchor(now);
    setSelected(startOfDay(now));
  };

  const week = weekDays(anchor, language);
  const subtitle =
    view === "month"
      ? capitalizeFirst(formatDate(anchor, language, { month: "long", year: "numeric" }))
      : [week[0], week[6]].map((day) => formatDate(day, language, { day: "numeric", month: "short" })).join(" – ");

  return (
    <PageShell title={t("sidebar.calendar")} subtitle={subtitle} actions={<NewTaskButton defaultDate={new Date(selected)} />}>
      {loadError ? (
        <LoadErrorState />
      ) : (
        <div className="calendar" ref={page}>
          <div className="calendar-controls">
            <SegmentedControl
              style={{ width: 180 }}
              fill
              value={view}
              options={VIEWS}
              label={(option) => t(`workflow.${option}`)}
              onChange={setView}
            />
            <IconButton quiet icon="chevronLeft" label={t("workflow.previous")} onClick={() => move(-1)} />
            <Button onClick={goToday}>{t("workflow.today")}</Button>
            <IconButton quiet icon="chevronRight" label={t("workflow.nextPeriod")} onClick={() => move(1)} />
          </div>
          <div className={wide ? "calendar-layout wide" : "calendar-layout"}>
            <div className="calendar-surface">
              {view === "month" ? (
                <MonthGrid anchor={anchor} selected={selected} onSelect={select} />
              ) : (
                <WeekList days={week} selected={selected} onSelect={select} />
              )}
            </div>
            <div className="calendar-agenda" ref={agenda}>
              <CalendarAgenda day={selected} showDone={showDone} onShowDone={setShowDone} />
            </div>
          </div>
        </div>
      )}
    </PageShell>
  );
}

export default CalendarPage;
