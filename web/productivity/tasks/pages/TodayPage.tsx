// The start page: a greeting, the focus card, the day's progress and today's plan.
import { SettingsStore, useTranslate } from "../../../shared/settings/settingsStore";
import { Button } from "../../../shared/kit/Button";
import { EmptyState } from "../../../shared/kit/EmptyState";
import { PageShell } from "../../../shared/kit/PageShell";
import { formatDate } from "../../../shared/texts/dateFormat";
import { NewTaskButton } from "../NewTaskButton";
import { TaskStore } from "../taskStore";
import { TodayFocusCard } from "./TodayFocusCard";
import { TodayProgress } from "./TodayProgress";
import { TaskList } from "./TaskList";
import { LoadErrorState, navigate, openNewTask, SectionHeading, useLoadError, useNewTaskRequest } from "./taskPageParts";
import { firstName, greetingKey, todayEmptyKind } from "./todaySummary";

function TodayPlan() {
  const t = useTranslate();
  const snapshot = TaskStore((state) => state.snapshot);
  const { today, overdue } = snapshot;
  let plan;
  if (today.length === 0) {
    const kind = todayEmptyKind(snapshot);
    const action =
      kind === "noTasks"
        ? { action: () => openNewTask(snapshot.day), actionLabel: t("workflow.newTask") }
        : kind === "notScheduled"
          ? { action: () => navigate("tasks"), actionLabel: t("workflow.viewTasks") }
          : {};
    plan = (
      <EmptyState
        icon={kind === "allDone" ? "checkCircle" : "calendar"}
        title={t(`workflow.${kind}`)}
        detail={t(`workflow.${kind}Detail`)}
        {...action}
      />
    );
  } else {
    plan = (
      <TaskList className="today-list" tasks={today} showDate={false} todayItem />
    );
  }
  return (
    <section className="today-plan">
      <div className="wf-title-row">
        <SectionHeading title={t("today.plan")} count={today.length} />
        <Button variant="link" style={{ fontSize: 12 }} onClick={() => navigate("tasks")}>
          {t("today.allTasks")}
        </Button>
      </div>
      {plan}
      {overdue.length > 0 ? (
        <section className="today-overdue">
          <SectionHeading title={t("workflow.overdue")} count={overdue.length} />
          <TaskList className="today-list" tasks={overdue} todayItem />
        </section>
      ) : null}
    </section>
  );
}

export function TodayPage() {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const userName = SettingsStore((state) => state.userName);
  const day = TaskStore((state) => state.snapshot.day);
  const loadError = useLoadError();
  useNewTaskRequest(() => TaskStore.getState().snapshot.day);

  const name = firstName(userName);
  const greeting = t(greetingKey(new Date().getHours())) + (name ? `, ${name}` : "");
  const date = formatDate(day, language, { weekday: "long", day: "numeric", month: "long" });

  return (
    <PageShell title={t("sidebar.today")} subtitle={`${greeting} · ${date}`} actions={<NewTaskButton />}>
      {loadError ? (
        <LoadErrorState />
      ) : (
        <div className="today">
          <TodayFocusCard />
          <TodayProgress />
          <TodayPlan />
        </div>
      )}
    </PageShell>
  );
}

export default TodayPage;
