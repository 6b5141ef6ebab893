// The new-task button that the Today, Tasks and Calendar pages put in their headers.
import { useTranslate } from "../../shared/settings/settingsStore";
import { Button } from "../../shared/kit/Button";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { TaskEditorStore } from "./taskEditorStore";

export interface NewTaskButtonProps {
  // The day the new task is planned for; today when not given.
  defaultDate?: Date;
}

export function NewTaskButton({ defaultDate }: NewTaskButtonProps) {
  const t = useTranslate();
  const tasks = FrameLinkStore((links) => links.tasks);
  const loadError = useLinked(tasks?.summary, (summary) => summary.loadError, false);
  return (
    <Button variant="accent" size="large" icon="add" disabled={loadError} onClick={() => TaskEditorStore.newTask(defaultDate)}>
      {t("workflow.newTask")}
    </Button>
  );
}
