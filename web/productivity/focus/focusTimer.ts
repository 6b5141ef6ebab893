// The focus timer: one session at a time (focus, short break or long break), mirrored on the
// device line by line. The remaining time is always derived from the recorded stretches and
// the wall clock, never counted down, so a late or skipped tick loses nothing. A running
// session is checkpointed into its document and comes back paused after a restart.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import type { Instant } from "../../shared/day/calendarMath";
import { makeDeviceDisplayTitle } from "../../shared/day/deviceText";
import { createStore, type Store } from "../../shared/kit/store";
import { Notifier } from "../../shared/notifier/notifier";
import type { FocusDeviceLines, FocusTask, FocusTasks } from "../../shared/feature/focusLinks";
import { playCompletionChime } from "./focusChime";
import {
  clampDailyGoal,
  clampDuration,
  closeActiveInterval,
  dailyFocusProgress,
  DEFAULT_DURATIONS,
  FREE_FOCUS_TITLE,
  readFocusHistory,
  readFocusSession,
  recordedFocusSeconds,
  remainingAt,
  type DailyFocusProgress,
  type FocusKind,
  type FocusSession,
} from "./focusSession";
import {
  FOCUS_ACTIVE_DOCUMENT,
  FOCUS_COMPLETION_SOUND_DOCUMENT,
  FOCUS_DAILY_GOAL_DOCUMENT,
  FOCUS_HISTORY_DOCUMENT,
  initialFocusState,
  selectActive,
  selectProgress,
  STORED_HISTORY_LENGTH,
  type FocusState,
} from "./focusState";

const TICK_MS = 1000;
const CLOCK_MS = 30_000;
const CHECKPOINT_MS = 15_000;

// The moments journal's list of focus sessions, read once at start-up.
export interface FocusJournal {
  focusSessions(): readonly FocusSession[];
}

// The device's lines, the moments journal and the tasks, linked by the app at start.
export interface FocusTimerLinks {
  device: FocusDeviceLines | null;
  journal: FocusJournal | null;
  tasks: FocusTasks | null;
}

export interface FocusTimerEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save" | "remove">;
  notifier: { focusCompleted(taskTitle: string, completedToday: number): Promise<void> };
  // Plays the completion chime; failures are its own to swallow.
  chime: () => void;
  now?: () => Instant;
  newId?: () => string;
}

export interface FocusActions {
  init(): void;
  configure(): void;
  start(task: FocusTask | null): void;
  startFromTaskNavigation(task: FocusTask | null): boolean;
  pause(): void;
  resume(): void;
  completeNow(): void;
  cancel(): void;
  dismissCompletion(): void;
  setKind(kind: FocusKind): void;
  setDuration(seconds: number): void;
  setDailyGoal(goal: number): void;
  setCompletionSound(enabled: boolean): void;
  recordDistractionReminder(): void;
  progress(): number;
  dailyProgress(): DailyFocusProgress;
  completedToday(): number;
  active(): boolean;
  // Plugs in the device lines, the moments journal and the tasks when they exist.
  link(links: Partial<FocusTimerLinks>): void;
  // The linked tasks, or null before the app has linked them.
  linkedTasks(): FocusTasks | null;
}

export type FocusTimerApi = Store<FocusState> & FocusActions;

export function createFocusTimer(env: FocusTimerEnvironment): FocusTimerApi {
  const now = env.now ?? Date.now;
  const newId = env.newId ?? (() => crypto.randomUUID());
  const links: FocusTimerLinks = { device: null, journal: null, tasks: null };
  const store = createStore<FocusState>(() => initialFocusState(now()));
  let ticker: ReturnType<typeof setInterval> | null = null;
  let clockTimer: ReturnType<typeof setInterval> | null = null;
  let lastSentSecond: number | null = null;

  function stopTicker(): void {
    if (ticker !== null) clearInterval(ticker);
    ticker = null;
  }

  function startTicker(): void {
    stopTicker();
    ticker = setInterval(tick, TICK_MS);
  }

  function remainingNow(t: Instant): number {
    const { activeSession, duration, remaining } = store.getState();
    return activeSession ? remainingAt(activeSession, duration, t) : remaining;
  }

  function storeActive(session: FocusSession): void {
    store.setState({ activeSession: session });
    env.documents.save(FOCUS_ACTIVE_DOCUMENT, session);
  }

  function dropActive(): void {
    store.setState({ activeSession: null });
    env.documents.remove(FOCUS_ACTIVE_DOCUMENT);
  }

  function appendToHistory(session: FocusSession): void {
    const history = [...store.getState().history, session];
    store.setState({ history });
    env.documents.save(FOCUS_HISTORY_DOCUMENT, history.slice(-STORED_HISTORY_LENGTH));
  }

  function hasInHistory(id: string, completedOnly: boolean): boolean {
    return store.getState().history.some((entry) => entry.id === id && (!completedOnly || entry.completed));
  }

  function setDuration(seconds: number): void {
    if (selectActive(store.getState()) || !Number.isFinite(seconds)) return;
    const duration = clampDuration(seconds);
    store.setState({ duration, remaining: duration });
  }

  function complete(sendLines: boolean, chime: boolean): void {
    const { activeSession: active, phase } = store.getState();
    if (!active || phase === "completed") return;
    if (hasInHistory(active.id, true)) {
      dropActive();
      return;
    }
    stopTicker();
    const t = now();
    const closed = closeActiveInterval(active, t);
    const session: FocusSession = { ...closed, focusSeconds: recordedFocusSeconds(closed), endedAt: t, completed: true };
    appendToHistory(session);
    const isFocus = session.kind === "focus";
    if (isFocus) links.tasks?.recordCompletedFocus(session, Math.round(session.focusSeconds));
    lastSentSecond = null;
    store.setState({ remaining: 0, phase: "completed", activeSession: session });
    env.documents.remove(FOCUS_ACTIVE_DOCUMENT);
    const completedToday = actions.completedToday();
    store.setState({
      completedSummary: { taskTitleSnapshot: session.taskTitle, focusSeconds: session.focusSeconds, completedToday },
    });
    if (!isFocus) return;
    if (sendLines) {
      links.device?.focusCompleted(session, session.focusSeconds);
      links.device?.pomodoroFinish(completedToday);
    }
    env.notifier.focusCompleted(session.taskTitle, completedToday).catch(() => undefined);
    if (chime && store.getState().completionSoundEnabled) env.chime();
  }

  function tick(): void {
    if (store.getState().phase !== "running") return;
    const t = now();
    const remaining = remainingNow(t);
    store.setState({ remaining });
    const active = store.getState().activeSession;
    if (active && active.observedUntil !== null && t - active.observedUntil >= CHECKPOINT_MS) {
      storeActive({ ...active, observedUntil: t });
    }
    if (remaining <= 0) {
      complete(true, true);
      return;
    }
    const second = Math.ceil(remaining);
    if (second === lastSentSecond) return;
    lastSentSecond = second;
    links.device?.focusTick(second, selectProgress(store.getState()));
  }

  function restore(): void {
    const t = now();
    const stored = env.documents.load<FocusSession | null>(FOCUS_ACTIVE_DOCUMENT, () => null, (value) =>
      readFocusSession(value, t, newId),
    );
    if (!stored || stored.completed) {
      env.documents.remove(FOCUS_ACTIVE_DOCUMENT);
      return;
    }
    if (hasInHistory(stored.id, false)) {
      dropActive();
      return;
    }
    // The time after the last checkpoint is not counted: nothing proves the session ran then.
    const session =
      stored.activeIntervals === null
        ? { ...stored, activeIntervals: [], activeSince: null }
        : closeActiveInterval(stored, stored.observedUntil ?? stored.startedAt);
    storeActive(session);
    const duration = clampDuration(session.duration);
    store.setState({ phase: "paused", selectedKind: session.kind, duration });
    const remaining = remainingNow(t);
    store.setState({ remaining });
    if (remaining <= 0) {
      complete(true, false);
      return;
    }
    lastSentSecond = null;
    // The device may still show the session running from before the restart: it comes
    // back paused, and the device is told so.
    links.device?.focusPause();
  }

  const actions: FocusActions = {
    init() {
      const t = now();
      const history = env.documents.load(FOCUS_HISTORY_DOCUMENT, () => [], (value) => readFocusHistory(value, t, newId));
      const dailyGoal = env.documents.load(FOCUS_DAILY_GOAL_DOCUMENT, () => 4, (value) => {
        if (typeof value !== "number") throw new Error("not a daily goal");
        return clampDailyGoal(value);
      });
      const completionSoundEnabled = env.documents.load(FOCUS_COMPLETION_SOUND_DOCUMENT, () => true, (value) => {
        if (typeof value !== "boolean") throw new Error("not a switch");
        return value;
      });
      store.setState({ history, dailyGoal, completionSoundEnabled, clock: t });
      if (clockTimer !== null) clearInterval(clockTimer);
      clockTimer = setInterval(() => store.setState({ clock: now() }), CLOCK_MS);
    },
    configure() {
      const sessions = links.journal?.focusSessions() ?? store.getState().history;
      for (const session of sessions) {
        if (session.completed && session.kind === "focus" && session.activeIntervals !== null) {
          links.tasks?.recordCompletedFocus(session, Math.round(recordedFocusSeconds(session)));
        }
      }
      restore();
    },
    start(task) {
      stopTicker();
      store.setState({ completedSummary: null });
      const { selectedKind } = store.getState();
      if (task && selectedKind === "focus") setDuration(task.focusDurationSec);
      const title = task ? task.title : FREE_FOCUS_TITLE;
      const deviceTitle = task ? task.deviceDisplayTitle : makeDeviceDisplayTitle(title);
      const { duration } = store.getState();
      const t = now();
      const session: FocusSession = {
        id: newId(),
        taskID: task ? task.id : null,
        taskTitle: title,
        displayTitle: deviceTitle,
        deviceDisplayTitleSnapshot: deviceTitle,
        durationSec: Math.round(duration),
        kind: selectedKind,
        duration,
        startedAt: t,
        endedAt: null,
        focusSeconds: 0,
        completed: false,
        distractionCount: 0,
        subtaskID: null,
        subtaskTitle: null,
        subtaskIndex: 0,
        subtaskTotal: 0,
        activeIntervals: [],
        activeSince: t,
        observedUntil: t,
      };
      storeActive(session);
      lastSentSecond = null;
      store.setState({ remaining: duration, phase: "running" });
      links.tasks?.markFocusStarted(task ? task.id : null);
      links.device?.focusStart(session);
      startTicker();
    },
    startFromTaskNavigation(task) {
      if (selectActive(store.getState())) return false;
      store.setState({ selectedKind: "focus" });
      actions.start(task);
      return true;
    },
    pause() {
      const { phase, activeSession } = store.getState();
      if (phase !== "running") return;
      stopTicker();
      const t = now();
      const remaining = remainingNow(t);
      if (activeSession) storeActive(closeActiveInterval(activeSession, t));
      store.setState({ remaining, phase: "paused" });
      links.device?.focusPause();
    },
    resume() {
      const { phase, activeSession } = store.getState();
      if (phase !== "paused") return;
      const t = now();
      if (activeSession) storeActive({ ...activeSession, activeSince: t, observedUntil: t });
      store.setState({ remaining: remainingNow(t), phase: "running" });
      lastSentSecond = null;
      const state = store.getState();
      links.device?.focusResume(state.remaining, selectProgress(state));
      startTicker();
    },
    completeNow() {
      complete(true, true);
    },
    cancel() {
      const { activeSession: active, duration } = store.getState();
      if (active && !active.completed) {
        const t = now();
        const closed = closeActiveInterval(active, t);
        const ended: FocusSession = { ...closed, endedAt: t, focusSeconds: recordedFocusSeconds(closed) };
        if (!hasInHistory(ended.id, false)) appendToHistory(ended);
      }
      stopTicker();
      store.setState({ phase: "idle", remaining: duration, completedSummary: null });
      dropActive();
      lastSentSecond = null;
      links.device?.cancelled(active?.taskID ?? null);
    },
    dismissCompletion() {
      if (store.getState().phase !== "completed") return;
      store.setState((state) => ({ activeSession: null, completedSummary: null, phase: "idle", remaining: state.duration }));
      env.documents.remove(FOCUS_ACTIVE_DOCUMENT);
    },
    setKind(kind) {
      store.setState({ selectedKind: kind });
      const { phase } = store.getState();
      if (phase === "idle" || phase === "completed") setDuration(DEFAULT_DURATIONS[kind]);
    },
    setDuration,
    setDailyGoal(goal) {
      const dailyGoal = clampDailyGoal(goal);
      store.setState({ dailyGoal });
      env.documents.save(FOCUS_DAILY_GOAL_DOCUMENT, dailyGoal);
    },
    setCompletionSound(enabled) {
      store.setState({ completionSoundEnabled: enabled });
      env.documents.save(FOCUS_COMPLETION_SOUND_DOCUMENT, enabled);
    },
    recordDistractionReminder() {
      const { phase, activeSession } = store.getState();
      if (phase !== "running" || !activeSession || activeSession.kind !== "focus") return;
      storeActive({ ...activeSession, distractionCount: activeSession.distractionCount + 1 });
    },
    progress: () => selectProgress(store.getState()),
    dailyProgress: () => dailyFocusProgress(store.getState().history, store.getState().dailyGoal, now()),
    completedToday: () => actions.dailyProgress().completed,
    active: () => selectActive(store.getState()),
    link(next) {
      Object.assign(links, next);
    },
    linkedTasks: () => links.tasks,
  };

  return Object.assign(store, actions);
}

export const FocusTimer: FocusTimerApi = createFocusTimer({
  documents: mainDocuments,
  notifier: Notifier,
  chime: playCompletionChime,
});
