// One task in the task pages: its check, its title and plan, a focus button and its menu.
import { useRef, type MouseEvent } from "react";
import { SettingsStore, useTranslate, type Translate } from "../../../shared/settings/settingsStore";
import { IconButton } from "../../../shared/kit/Button";
import { Icon } from "../../../shared/kit/Icon";
import { openMenu } from "../../../shared/kit/overlayStore";
import { formatDate, formatTime } from "../../../shared/texts/dateFormat";
import type { Language } from "../../../shared/texts/language";
import { startOfDay, type Instant } from "../../../shared/day/calendarMath";
import { FocusTimer, selectActive } from "../../focus/public";
import { isDoneTask, taskMinutes, type Task } from "../task";
import { TaskStore } from "../taskStore";
import { focusOnTask, taskMenuItems, toggleDone } from "./taskRowActions";

export interface TaskRowProps {
  task: Task;
  onEdit(task: Task): void;
  showDate?: boolean;
  todayItem?: boolean;
}

// "Today" for the snapshot's day, else the short date.
export function dateLabel(day: Instant, snapshotDay: Instant, language: Language, t: Translate): string {
  if (startOfDay(day) === snapshotDay) return t("workflow.today");
  return formatDate(day, language, { day: "numeric", month: "short" });
}

function TaskMeta({ task, showDate }: { task: Task; showDate: boolean }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const snapshotDay = TaskStore((state) => state.snapshot.day);
  const parts = [];
  if (isDoneTask(task)) {
    if (task.completedAt !== null) {
      parts.push(<span key="done">{formatDate(task.completedAt, language, { day: "numeric", month: "short" })}</span>);
    }
  } else if (showDate && task.plannedDate !== null) {
    const overdue = startOfDay(task.plannedDate) < snapshotDay;
    parts.push(
      <span key="date" className={overdue ? "date overdue" : "date"}>
        <Icon name="calendar" size={12} />
        {dateLabel(task.plannedDate, snapshotDay, language, t)}
      </span>,
    );
  }
  if (task.plannedTime !== null) parts.push(<span key="time">{formatTime(task.plannedTime, language)}</span>);
  parts.push(<span key="minutes">{t("workflow.minutes", taskMinutes(task))}</span>);
  return <span className="task-meta">{parts}</span>;
}

export function TaskRow({ task: given, onEdit, showDate = true, todayItem = false }: TaskRowProps) {
  const t = useTranslate();
  const task = TaskStore((state) => state.snapshot.byId.get(given.id)) ?? given;
  const sessionActive = FocusTimer(selectActive);
  const more = useRef<HTMLButtonElement>(null);
  const done = isDoneTask(task);
  const edit = () => onEdit(task);
  const checkLabel = `${t(done ? "workflow.reopen" : "workflow.complete")}: ${task.title}`;
  const focusLabel = `${t(sessionActive ? "workflow.openFocus" : "workflow.startFocus")}: ${task.title}`;

  const onContextMenu = (event: MouseEvent) => {
    event.preventDefault();
    openMenu({ x: event.clientX, y: event.clientY }, taskMenuItems(task, edit, t));
  };

  return (
    <div className={["task-row", todayItem && "today-item", done && "completed"].filter(Boolean).join(" ")} onContextMenu={onContextMenu}>
      <IconButton
        className="task-check"
        icon={done ? "checkCircleFilled" : "circle"}
        size={20}
        label={checkLabel}
        onClick={() => toggleDone(task)}
      />
      <button type="button" className="task-main" aria-label={`${t("workflow.edit")}: ${task.title}`} onClick={edit}>
        <span className="task-title">{task.title}</span>
        <TaskMeta task={task} showDate={showDate} />
      </button>
      {done ? null : (
        <IconButton
          small
          size={14}
          ink="accent"
          icon={sessionActive ? "openExternal" : "play"}
          label={focusLabel}
          onClick={() => focusOnTask(task)}
        />
      )}
      <IconButton
        ref={more}
        small
        icon="more"
        label={`${t("workflow.actions")}: ${task.title}`}
        onClick={() => more.current && openMenu(more.current, taskMenuItems(task, edit, t))}
      />
    </div>
  );
}
