// The focus page: choose the kind and the task, then start, pause, resume, finish or cancel a
// session, with the remaining time on a ring; after a completion, a break or a new session.
import { useRef, useState } from "react";
import { useTranslate } from "../../shared/settings/settingsStore";
import { Button, IconButton } from "../../shared/kit/Button";
import { PageShell } from "../../shared/kit/PageShell";
import { Popover } from "../../shared/kit/Popover";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { Select } from "../../shared/kit/Select";
import { confirmDialog, openMenu } from "../../shared/kit/overlayStore";
import { formatClock } from "../../shared/day/clock";
import type { FocusTask } from "../../shared/feature/focusLinks";
import { useLinked } from "../../shared/feature/frameLinks";
import { FocusCompletion } from "./FocusCompletion";
import { FocusOptions } from "./FocusOptions";
import { FocusRing } from "./FocusRing";
import { dailyFocusProgress, FOCUS_KINDS } from "./focusSession";
import { selectActive, selectProgress } from "./focusState";
import { FocusTimer } from "./focusTimer";

const NO_TASKS: readonly FocusTask[] = [];

// The open tasks a session can be for, as the linked tasks give them; none until linked.
function useOpenTasks(): readonly FocusTask[] {
  return useLinked(FocusTimer.linkedTasks()?.open, (tasks) => tasks, NO_TASKS);
}

async function finishSession(t: ReturnType<typeof useTranslate>): Promise<void> {
  const confirmed = await confirmDialog({
    title: t("focus.finishQuestion"),
    confirmLabel: t("focus.finish"),
    cancelLabel: t("button.back"),
  });
  if (confirmed) FocusTimer.completeNow();
}

async function cancelSession(t: ReturnType<typeof useTranslate>): Promise<void> {
  const confirmed = await confirmDialog({
    title: t("focus.cancelQuestion"),
    confirmLabel: t("focus.cancelSession"),
    cancelLabel: t("button.back"),
    danger: true,
  });
  if (confirmed) FocusTimer.cancel();
}

function FocusSubject({ pickedId, onPick }: { pickedId: string | null; onPick(id: string | null): void }) {
  const t = useTranslate();
  const active = FocusTimer(selectActive);
  const kind = FocusTimer((state) => state.selectedKind);
  const session = FocusTimer((state) => state.activeSession);
  const openTasks = useOpenTasks();

  if (active) {
    const sessionKind = session?.kind ?? kind;
    const title = sessionKind === "focus" ? (session?.taskID ? session.taskTitle : t("focus.free")) : t("focus.breakHint");
    return (
      <div className="focus-subject">
        <p className="title">{title}</p>
      </div>
    );
  }
  if (kind !== "focus") {
    return (
      <div className="focus-subject">
        <p className="hint">{t("focus.breakHint")}</p>
      </div>
    );
  }
  const pick = (id: string | null) => {
    const task = openTasks.find((candidate) => candidate.id === id);
    onPick(id);
    if (task) FocusTimer.setDuration(task.focusDurationSec);
  };
  return (
    <div className="focus-subject">
      <Select<string | null>
        width={360}
        label={t("focus.task")}
        value={openTasks.some((task) => task.id === pickedId) ? pickedId : null}
        options={[{ value: null, label: t("focus.free") }, ...openTasks.map((task) => ({ value: task.id, label: task.title }))]}
        onChange={pick}
      />
    </div>
  );
}

function FocusControls({ pickedId }: { pickedId: string | null }) {
  const t = useTranslate();
  const more = useRef<HTMLButtonElement>(null);
  const phase = FocusTimer((state) => state.phase);
  const active = selectActive({ phase });

  const start = () => {
    const { selectedKind } = FocusTimer.getState();
    const task = selectedKind === "focus" ? FocusTimer.linkedTasks()?.open.getState().find((open) => open.id === pickedId) : undefined;
    FocusTimer.start(task ?? null);
  };
  const openMore = () => {
    if (!more.current) return;
    openMenu(more.current, [{ label: t("focus.cancelSession"), icon: "stop", danger: true, onSelect: () => void cancelSession(t) }]);
  };

  const main =
    phase === "running"
      ? { label: "focus.pause", icon: "pause" as const, press: () => FocusTimer.pause() }
      : phase === "paused"
        ? { label: "focus.resume", icon: "play" as const, press: () => FocusTimer.resume() }
        : { label: "focus.start", icon: "play" as const, press: start };
  return (
    <div className="focus-controls">
      <Button variant="prominent" size="large" icon={main.icon} style={{ minWidth: 140 }} onClick={main.press}>
        {t(main.label)}
      </Button>
      {active ? (
        <>
          <Button size="large" onClick={() => void finishSession(t)}>
            {t("focus.finish")}
          </Button>
          <IconButton ref={more} icon="more" label={t("focus.more")} onClick={openMore} />
        </>
      ) : null}
    </div>
  );
}

function FocusSessionView({ pickedId, onPick }: { pickedId: string | null; onPick(id: string | null): void }) {
  const t = useTranslate();
  const kind = FocusTimer((state) => state.selectedKind);
  const phase = FocusTimer((state) => state.phase);
  const remaining = FocusTimer((state) => state.remaining);
  const progress = FocusTimer(selectProgress);
  const history = FocusTimer((state) => state.history);
  const goal = FocusTimer((state) => state.dailyGoal);
  const active = selectActive({ phase });
  const today = dailyFocusProgress(history, goal, Date.now());

  return (
    <div className="focus-session">
      <SegmentedControl
        className="focus-kinds"
        fill
        value={kind}
        options={FOCUS_KINDS}
        label={(option) => t(`focus.mode.${option}`)}
        disabled={active}
        onChange={(option) => FocusTimer.setKind(option)}
      />
      <FocusSubject pickedId={pickedId} onPick={onPick} />
      <FocusRing progress={progress} time={formatClock(remaining)} caption={t(`focus.phase.${phase}`)} running={phase === "running"} />
      <FocusControls pickedId={pickedId} />
      <p className="focus-rhythm">
        {t("focus.rhythm")}{" "}
        <strong className="tabular">
          {today.completed} / {today.goal}
        </strong>
      </p>
    </div>
  );
}

export function FocusPage() {
  const t = useTranslate();
  const [pickedId, setPickedId] = useState<string | null>(null);
  const [optionsOpen, setOptionsOpen] = useState(false);
  const [anchor, setAnchor] = useState<HTMLButtonElement | null>(null);
  const phase = FocusTimer((state) => state.phase);
  const summary = FocusTimer((state) => state.completedSummary);
  const completedKind = FocusTimer((state) => state.activeSession?.kind ?? null);
  const kind = FocusTimer((state) => state.selectedKind);

  // The button is taken as the anchor when pressed: a ref that set it would draw the whole page
  // a second time as it is shown.
  const options = (
    <IconButton
      quiet
      icon="sliders"
      label={t("focus.options")}
      onClick={(event) => {
        setAnchor(event.currentTarget);
        setOptionsOpen((open) => !open);
      }}
    />
  );
  return (
    <PageShell title={t("focus.title")} actions={options} scrolls={false}>
      <div className="focus-scroll">
        <div className="focus-column">
          {phase === "completed" && summary ? (
            <FocusCompletion summary={summary} focus={(completedKind ?? kind) === "focus"} />
          ) : (
            <FocusSessionView pickedId={pickedId} onPick={setPickedId} />
          )}
        </div>
      </div>
      <Popover anchor={anchor} open={optionsOpen} onClose={() => setOptionsOpen(false)}>
        <FocusOptions taskPicked={pickedId !== null} />
      </Popover>
    </PageShell>
  );
}

export default FocusPage;
