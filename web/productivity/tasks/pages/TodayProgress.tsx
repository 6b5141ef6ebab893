// The Today page's progress: tasks done, focus time and habits, and one line of insight.
import type { ReactNode } from "react";
import { useTranslate } from "../../../shared/settings/settingsStore";
import { Icon } from "../../../shared/kit/Icon";
import type { KitIconName } from "../../../shared/kit/icons";
import { dailyFocusProgress, FocusTimer } from "../../focus/public";
import { HabitStore } from "../../habits/public";
import { TaskStore } from "../taskStore";
import { SectionHeading, navigate } from "./taskPageParts";
import { focusTimeText, habitSummary, insightKey } from "./todaySummary";

function MetricTop({ title, icon, tone }: { title: string; icon: KitIconName; tone: string }) {
  return (
    <span className="metric-top">
      <span>{title}</span>
      <Icon name={icon} size={15} className={tone} />
    </span>
  );
}

function Metric({ title, icon, tone, value, detail }: { title: string; icon: KitIconName; tone: string; value: string; detail: ReactNode }) {
  return (
    <div className="today-metric">
      <MetricTop title={title} icon={icon} tone={tone} />
      <strong>{value}</strong>
      <span className="detail">{detail}</span>
    </div>
  );
}

export function TodayProgress() {
  const t = useTranslate();
  const clock = FocusTimer((state) => state.clock);
  const history = FocusTimer((state) => state.history);
  const goal = FocusTimer((state) => state.dailyGoal);
  const snapshot = TaskStore((state) => state.snapshot);
  const configurations = HabitStore((state) => state.configurations);
  void clock;
  const focus = dailyFocusProgress(history, goal, Date.now());
  const habits = habitSummary(configurations, snapshot.day);
  const completedToday = snapshot.completedToday.length;
  const insight = insightKey({
    completedToday,
    leftForToday: snapshot.today.length + snapshot.overdue.length,
    focusGoalReached: focus.goalReached,
    focusSeconds: focus.seconds,
    habits,
  });

  return (
    <section className="today-progress">
      <SectionHeading title={t("today.progress")} />
      <div className="today-metrics">
        <Metric
          title={t("today.tasks")}
          icon="checkCircle"
          tone="success-text"
          value={t("today.taskCount", completedToday)}
          detail={t("today.completedToday")}
        />
        <Metric
          title={t("today.focus")}
          icon="timer"
          tone="accent-text"
          value={focusTimeText(focus.seconds, t)}
          detail={t("today.sessions", focus.completed, focus.goal)}
        />
        <button type="button" className="today-metric clickable" data-tip={t("today.openHabits")} onClick={() => navigate("habits")}>
          <MetricTop title={t("today.habits")} icon="leaf" tone="success-text" />
          <strong>{habits.total === 0 ? t("today.noHabits") : `${habits.completed} / ${habits.total}`}</strong>
          <span className="detail">
            {t(habits.total === 0 ? "today.chooseHabits" : "today.habitGoals")}
            <Icon name="chevronRight" size={10} />
          </span>
        </button>
      </div>
      <p className="today-insight">
        <Icon name="sun" size={14} />
        {t(insight)}
      </p>
    </section>
  );
}
