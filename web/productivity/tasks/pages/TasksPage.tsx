// Every task, grouped by plan, with a filter and a search.
import { useMemo, useState, type KeyboardEvent } from "react";
import { useTranslate } from "../../../shared/settings/settingsStore";
import { EmptyState } from "../../../shared/kit/EmptyState";
import { PageShell } from "../../../shared/kit/PageShell";
import { SegmentedControl } from "../../../shared/kit/SegmentedControl";
import { TextField } from "../../../shared/kit/TextField";
import type { KitIconName } from "../../../shared/kit/icons";
import { NewTaskButton } from "../NewTaskButton";
import { taskGroups, type TaskFilter, type TaskSnapshot } from "../taskSnapshot";
import { TaskStore } from "../taskStore";
import { TaskList } from "./TaskList";
import { LoadErrorState, openNewTask, SectionHeading, useLoadError, useNewTaskRequest } from "./taskPageParts";

const FILTERS: readonly TaskFilter[] = ["active", "all", "completed"];

type TasksEmptyKind = "noResults" | "noCompleted" | "noTasks" | "noActive";

export function tasksEmptyKind(snapshot: TaskSnapshot, filter: TaskFilter, searching: boolean): TasksEmptyKind {
  if (searching) return "noResults";
  if (filter === "completed") return "noCompleted";
  if (snapshot.active.length === 0 && snapshot.completed.length === 0) return "noTasks";
  return "noActive";
}

const EMPTY_ICONS: Record<TasksEmptyKind, KitIconName> = {
  noResults: "search",
  noCompleted: "tray",
  noTasks: "tray",
  noActive: "checkCircle",
};

export function TasksPage() {
  const t = useTranslate();
  const [filter, setFilter] = useState<TaskFilter>("active");
  const [search, setSearch] = useState("");
  const snapshot = TaskStore((state) => state.snapshot);
  const loadError = useLoadError();
  useNewTaskRequest(() => TaskStore.getState().snapshot.day);

  const searching = search.trim() !== "";
  const groups = useMemo(() => taskGroups(snapshot, filter, search), [snapshot, filter, search]);
  const found = groups.reduce((sum, group) => sum + group.tasks.length, 0);
  const onSearchKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Escape" || search === "") return;
    event.preventDefault();
    event.stopPropagation();
    event.nativeEvent.stopImmediatePropagation();
    setSearch("");
  };

  let body;
  if (groups.length === 0) {
    const kind = tasksEmptyKind(snapshot, filter, searching);
    const action =
      kind === "noResults"
        ? { action: () => setSearch(""), actionLabel: t("workflow.clear") }
        : kind === "noTasks"
          ? { action: () => openNewTask(snapshot.day), actionLabel: t("workflow.newTask") }
          : {};
    body = <EmptyState icon={EMPTY_ICONS[kind]} title={t(`workflow.${kind}`)} detail={t(`workflow.${kind}Detail`)} {...action} />;
  } else {
    body = groups.map((group) => (
      <section key={group.name} className="tasks-group">
        <SectionHeading title={t(`workflow.${group.name}`)} count={group.tasks.length} />
        <TaskList tasks={group.tasks} />
      </section>
    ));
  }

  return (
    <PageShell
      title={t("sidebar.tasks")}
      subtitle={loadError ? "" : t("workflow.counts", snapshot.active.length, snapshot.completed.length)}
      actions={<NewTaskButton />}
    >
      {loadError ? (
        <LoadErrorState />
      ) : (
        <div className="tasks">
          <div className="tasks-toolbar">
            <SegmentedControl
              style={{ width: 310 }}
              fill
              value={filter}
              options={FILTERS}
              label={(option) => t(`workflow.${option}`)}
              onChange={setFilter}
            />
            <TextField
              icon="search"
              fieldStyle={{ width: 240 }}
              placeholder={t("workflow.search")}
              aria-label={t("workflow.search")}
              value={search}
              onChange={(event) => setSearch(event.target.value)}
              onClear={() => setSearch("")}
              clearLabel={t("workflow.clear")}
              onKeyDown={onSearchKey}
            />
          </div>
          {searching ? <p className="tasks-results">{t("workflow.results", found)}</p> : null}
          {body}
        </div>
      )}
    </PageShell>
  );
}

export default TasksPage;
