// The calendar's two surfaces: the month grid with task chips and the week list with rows.
import { SettingsStore, useTranslate } from "../../../shared/settings/settingsStore";
import { Button } from "../../../shared/kit/Button";
import { Icon } from "../../../shared/kit/Icon";
import { isSameMonth, monthGridDays, startOfDay, type Instant } from "../../../shared/day/calendarMath";
import { formatDate } from "../../../shared/texts/dateFormat";
import { isDoneTask } from "../task";
import { TaskRow } from "../row/TaskRow";
import { tasksOfDay } from "../taskSnapshot";
import { TaskStore } from "../taskStore";
import { editTask, openNewTask } from "./taskPageParts";

// A month cell shows this many task chips; the rest are counted.
export const CHIPS_PER_DAY = 2;

interface SurfaceProps {
  selected: Instant;
  onSelect(day: Instant): void;
}

export function MonthGrid({ anchor, selected, onSelect }: SurfaceProps & { anchor: Instant }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const snapshot = TaskStore((state) => state.snapshot);
  const days = monthGridDays(anchor, language);
  return (
    <div className="month">
      <div className="month-head">
        {days.slice(0, 7).map((day) => (
          <span key={day}>{formatDate(day, language, { weekday: "short" })}</span>
        ))}
      </div>
      <div className="month-grid">
        {days.map((day) => {
          const tasks = tasksOfDay(snapshot, day);
          const classes = [
            "day-cell",
            !isSameMonth(day, anchor) && "outside",
            day === snapshot.day && "today",
            day === selected && "selected",
          ];
          const longDate = formatDate(day, language, { weekday: "long", day: "numeric", month: "long" });
          return (
            <button
              key={day}
              type="button"
              className={classes.filter(Boolean).join(" ")}
              aria-pressed={day === selected}
              aria-label={t("workflow.dayTaskCount", longDate, tasks.length)}
              data-tip={formatDate(day, language, { day: "numeric", month: "long" })}
              onClick={() => onSelect(day)}
            >
              <span className="number">{new Date(day).getDate()}</span>
              {tasks.slice(0, CHIPS_PER_DAY).map((task) => (
                <span key={task.id} className={isDoneTask(task) ? "chip done" : "chip"}>
                  {isDoneTask(task) ? <Icon name="checkmark" size={10} /> : null}
                  <span className="chip-title">{task.title}</span>
                </span>
              ))}
              {tasks.length > CHIPS_PER_DAY ? <span className="more">{t("workflow.more", tasks.length - CHIPS_PER_DAY)}</span> : null}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function WeekList({ days, selected, onSelect }: SurfaceProps & { days: readonly Instant[] }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const snapshot = TaskStore((state) => state.snapshot);
  return (
    <div className="week">
      {days.map((day) => {
        const tasks = tasksOfDay(snapshot, day);
        return (
          <div key={day} className={day === selected ? "week-row selected" : "week-row"}>
            <button type="button" className={day === snapshot.day ? "week-date today" : "week-date"} onClick={() => onSelect(day)}>
              <span>{formatDate(day, language, { weekday: "short" })}</span>
              <strong>{new Date(day).getDate()}</strong>
            </button>
            <div className="week-tasks">
              {tasks.length === 0 ? (
                <Button
                  variant="ghost"
                  size="compact"
                  icon="add"
                  onClick={() => {
                    onSelect(day);
                    openNewTask(startOfDay(day));
                  }}
                >
                  {t("workflow.addDay")}
                </Button>
              ) : (
                tasks.map((task) => <TaskRow key={task.id} task={task} onEdit={editTask} showDate={false} />)
              )}
            </div>
          </div>
        );
      })}
    </div>
  );
}
