// The agenda of the chosen day: its open tasks, and its done ones behind a disclosure.
import { SettingsStore, useTranslate } from "../../../shared/settings/settingsStore";
import { IconButton } from "../../../shared/kit/Button";
import { Disclosure } from "../../../shared/kit/Disclosure";
import { Divider } from "../../../shared/kit/Divider";
import { EmptyState } from "../../../shared/kit/EmptyState";
import type { Instant } from "../../../shared/day/calendarMath";
import { capitalizeFirst, formatDate } from "../../../shared/texts/dateFormat";
import { isDoneTask } from "../task";
import { tasksOfDay } from "../taskSnapshot";
import { TaskStore } from "../taskStore";
import { TaskList } from "./TaskList";
import { openNewTask } from "./taskPageParts";

export interface CalendarAgendaProps {
  day: Instant;
  showDone: boolean;
  onShowDone(shown: boolean): void;
}

export function CalendarAgenda({ day, showDone, onShowDone }: CalendarAgendaProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const snapshot = TaskStore((state) => state.snapshot);
  const tasks = tasksOfDay(snapshot, day);
  const open = tasks.filter((task) => !isDoneTask(task));
  const done = tasks.filter(isDoneTask);
  const add = () => openNewTask(day);

  return (
    <div className="agenda">
      <Divider />
      <div className="agenda-head">
        <div>
          <span className="weekday">{capitalizeFirst(formatDate(day, language, { weekday: "long" }))}</span>
          <h2>{formatDate(day, language, { day: "numeric", month: "long" })}</h2>
        </div>
        <IconButton icon="add" label={t("workflow.addDay")} onClick={add} />
      </div>
      {tasks.length === 0 ? (
        <EmptyState icon="calendar" title={t("workflow.noDayTasks")} action={add} actionLabel={t("workflow.addDay")} />
      ) : null}
      {open.length > 0 ? <TaskList tasks={open} showDate={false} /> : null}
      {done.length > 0 ? (
        <Disclosure
          title={`${t("workflow.completed")} · ${done.length}`}
          titleStyle={{ fontSize: 12 }}
          className="muted"
          open={showDone}
          onToggle={onShowDone}
        >
          <TaskList tasks={done} showDate={false} />
        </Disclosure>
      ) : null}
    </div>
  );
}
