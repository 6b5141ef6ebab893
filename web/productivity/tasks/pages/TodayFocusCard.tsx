// The Today page's focus card: the session that runs, or the task proposed for the next one.
import { useRef, useState } from "react";
import { useTranslate } from "../../../shared/settings/settingsStore";
import { Button, IconButton } from "../../../shared/kit/Button";
import { Icon } from "../../../shared/kit/Icon";
import { openMenu } from "../../../shared/kit/overlayStore";
import { formatClock } from "../../../shared/day/clock";
import { FocusTimer, selectActive } from "../../focus/public";
import { taskMinutes } from "../task";
import { selectNextBestTask, TaskStore } from "../taskStore";
import { navigate } from "./taskPageParts";

const CHOOSER_WIDTH = 280;
const LONG_TITLE = 60;

export function TodayFocusCard() {
  const t = useTranslate();
  const [pickedId, setPickedId] = useState<string | null>(null);
  const chooser = useRef<HTMLButtonElement>(null);
  const phase = FocusTimer((state) => state.phase);
  const remaining = FocusTimer((state) => state.remaining);
  const duration = FocusTimer((state) => state.duration);
  const sessionTitle = FocusTimer((state) => state.activeSession?.taskTitle ?? null);
  const activeTasks = TaskStore((state) => state.snapshot.active);
  const nextBest = TaskStore(selectNextBestTask);
  const active = selectActive({ phase });
  const proposed = activeTasks.find((task) => task.id === pickedId) ?? nextBest;

  const title = (active ? sessionTitle : proposed?.title) ?? t("workflow.freeFocus");
  const openChooser = () => {
    if (!chooser.current) return;
    openMenu(
      chooser.current,
      activeTasks.map((task) => ({ label: task.title, checked: task.id === proposed?.id, onSelect: () => setPickedId(task.id) })),
      CHOOSER_WIDTH,
    );
  };
  const start = () => {
    FocusTimer.startFromTaskNavigation(proposed ?? null);
    navigate("focus");
  };

  return (
    <section className="today-focus h-card shadowed">
      <div className="today-focus-head">
        <Icon name={phase === "paused" ? "pauseCircle" : phase === "running" ? "timer" : "target"} size={16} className="accent-text" />
        <span>{t(active ? "workflow.current" : "workflow.next")}</span>
        {!active && activeTasks.length > 0 ? (
          <IconButton ref={chooser} small icon="sort" label={t("workflow.choose")} onClick={openChooser} />
        ) : null}
      </div>
      <div className="today-focus-body">
        <h2 data-tip={title.length > LONG_TITLE ? title : undefined}>{title}</h2>
        <span className={active ? "duration live" : "duration"}>
          <Icon name="timer" size={active ? 18 : 14} />
          {active
            ? formatClock(remaining)
            : t("workflow.minutes", proposed ? taskMinutes(proposed) : Math.round(duration / 60))}
        </span>
      </div>
      <div className="today-focus-controls">
        {active ? (
          <>
            <IconButton icon="openExternal" label={t("workflow.openFocus")} onClick={() => navigate("focus")} />
            {phase === "paused" ? (
              <Button variant="prominent" size="large" icon="play" onClick={() => FocusTimer.resume()}>
                {t("workflow.resume")}
              </Button>
            ) : (
              <Button variant="prominent" size="large" icon="pause" onClick={() => FocusTimer.pause()}>
                {t("workflow.pause")}
              </Button>
            )}
          </>
        ) : (
          <Button variant="prominent" size="large" icon="play" onClick={start}>
            {t("workflow.startFocus")}
          </Button>
        )}
      </div>
    </section>
  );
}
