// What a task row does: its check, its focus button and its menu, with the device lines that
// go with them. Deleting asks first; a declined question changes nothing.
import { frameLinks } from "../../../shared/feature/frameLinks";
import { confirmDialog, type MenuItem } from "../../../shared/kit/overlayStore";
import type { Translate } from "../../../shared/settings/settingsStore";
import type { Instant } from "../../../shared/day/calendarMath";
import { FocusTimer } from "../../focus/public";
import { isDoneTask, type Task } from "../task";
import { TaskStore } from "../taskStore";

export function toggleDone(task: Task): void {
  if (isDoneTask(task)) TaskStore.restoreTask(task);
  else TaskStore.completeFromRow(task);
}

// Starts nothing while a session is active; the focus page shows that session.
export function focusOnTask(task: Task): void {
  FocusTimer.startFromTaskNavigation(task);
  frameLinks().navigation?.navigate("focus");
}

export async function deleteWithConfirmation(task: Task, t: Translate): Promise<void> {
  const confirmed = await confirmDialog({
    title: t("workflow.deletePrompt"),
    message: t("workflow.deleteDetail", task.title),
    confirmLabel: t("workflow.delete"),
    cancelLabel: t("workflow.cancel"),
    danger: true,
  });
  if (confirmed) TaskStore.deleteFromRow(task);
}

export function taskMenuItems(task: Task, onEdit: () => void, t: Translate, now: () => Instant = Date.now): MenuItem[] {
  const done = isDoneTask(task);
  const items: MenuItem[] = [
    { label: t("workflow.edit"), icon: "edit", onSelect: onEdit },
    { label: t("workflow.reschedule"), icon: "calendar", onSelect: onEdit },
  ];
  if (!done) {
    items.push({ label: t("workflow.moveToday"), icon: "calendarClock", onSelect: () => TaskStore.rescheduleTask(task.id, now()) });
    if (task.plannedDate !== null) {
      items.push({ label: t("workflow.unplan"), icon: "calendarAdd", onSelect: () => TaskStore.rescheduleTask(task.id, null) });
    }
  }
  items.push(
    { label: t(done ? "workflow.reopen" : "workflow.complete"), icon: "checkCircle", onSelect: () => toggleDone(task) },
    "separator",
    { label: t("workflow.delete"), icon: "trash", danger: true, onSelect: () => void deleteWithConfirmation(task, t) },
  );
  return items;
}
