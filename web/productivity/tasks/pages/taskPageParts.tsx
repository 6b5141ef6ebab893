// What the Today, Tasks and Calendar pages share: the load-error state, the section heading,
// the answer to the shell's new-task request, and the way to the editor.
import { useEffect, useRef } from "react";
import { useTranslate } from "../../../shared/settings/settingsStore";
import { EmptyState } from "../../../shared/kit/EmptyState";
import type { Instant } from "../../../shared/day/calendarMath";
import { frameLinks } from "../../../shared/feature/frameLinks";
import type { Section } from "../../../shared/feature/sections";
import type { Task } from "../task";
import { TaskEditorStore } from "../taskEditorStore";
import { TaskStore } from "../taskStore";

export function LoadErrorState() {
  const t = useTranslate();
  return (
    <EmptyState
      icon="warning"
      title={t("workflow.loadTitle")}
      detail={t("workflow.loadError")}
      action={() => TaskStore.reload()}
      actionLabel={t("workflow.retry")}
    />
  );
}

export function SectionHeading({ title, count }: { title: string; count?: number }) {
  return (
    <div className="wf-heading">
      <h2>{title}</h2>
      {count === undefined ? null : <span className="count">{count}</span>}
    </div>
  );
}

export function useLoadError(): boolean {
  return TaskStore((state) => state.loadError !== null);
}

export function openNewTask(day: Instant): void {
  TaskEditorStore.newTask(new Date(day));
}

export function editTask(task: Task): void {
  TaskEditorStore.editTask(task);
}

export function navigate(section: Section): void {
  frameLinks().navigation?.navigate(section);
}

// The last new-task request a page answered. The shell may switch to the Tasks page and ask
// in the same moment, so a page that mounts after the request still answers it.
let answeredRequest = TaskEditorStore.getState().newTaskRequest;

// Opens the editor of a new task on the page's default day each time the shell asks for one
// (Ctrl+N, the frame's menu) while the page is shown.
export function useNewTaskRequest(defaultDay: () => Instant): void {
  const request = TaskEditorStore((state) => state.newTaskRequest);
  const day = useRef(defaultDay);
  day.current = defaultDay;
  useEffect(() => {
    if (request <= answeredRequest) return;
    answeredRequest = request;
    if (TaskStore.getState().loadError === null) openNewTask(day.current());
  }, [request]);
}
