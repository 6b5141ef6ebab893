// What the frame needs of features that are built apart from it: the device link, the
// firmware updater, the tasks, notes, focus timer, support, onboarding, focus guard and habit
// reminders. Each feature plugs its link in through its registration; until it has, the frame
// shows what is true without it: no device connected, no firmware notice, no task counts,
// and the menu entries that need the feature disabled.
import { useCallback, useSyncExternalStore } from "react";
import type { ObservableStore } from "./startServices";
import { createStore } from "../kit/store";
import type { QuickNoteHost } from "../quicknote/channel";
import type { Section } from "./sections";

export type ConnectionState = "disconnected" | "scanning" | "connecting" | "connected" | "reconnecting" | "error";

export interface DeviceLink {
  connection: ObservableStore<{ connectionState: ConnectionState }>;
  // Checks after the computer slept that the link still answers.
  validateConnectionAfterWake(): void;
}

export interface FirmwareLink {
  // The updater's stage ("updateAvailable" while a newer release waits) and that release's
  // firmware version when known.
  notice: ObservableStore<{ stage: string; firmwareVersion: string | null }>;
}

export interface TaskSummary {
  loadError: boolean;
  // Open tasks of today, active tasks, and tasks planned for the current day.
  openToday: number;
  active: number;
  scheduledToday: number;
}

export interface TasksLink {
  summary: ObservableStore<TaskSummary>;
  // The first open task, or null.
  firstOpenTask(): unknown;
}

export interface NotesLink {
  openQuickNote(): void;
  clearNoteAndReturnToIdle(): void;
  // The in-window quick-note editor is open.
  isQuickNoteOpen(): boolean;
  // The quick draft that the quick-note window edits.
  quickNote?: QuickNoteHost;
}

export interface FocusLink {
  startFromTaskNavigation(task: unknown): void;
  // Whether a session is under way: the device hub keeps the device's restart locked meanwhile.
  session: ObservableStore<{ underWay: boolean }>;
}

export interface SupportLink {
  state: ObservableStore<{ unreadCount: number; isPresented: boolean }>;
  present(): void;
  dismiss(): void;
  // Settles when the draft being written has been saved.
  flushDraft(): Promise<void>;
}

export interface OnboardingLink {
  state: ObservableStore<{ onboardingCompleted: boolean }>;
}

export interface GuardLink {
  invalidate(): void;
}

export interface HabitsLink {
  // Marks one period of the habit done now.
  completeHabit(habitId: string): void;
}

// How pages move to another section or settings pane; the frame's navigator.
export interface NavigationLink {
  navigate(section: Section): void;
  openSettings?(pane: string): void;
}

export interface HabitRemindersLink {
  setAsleep(asleep: boolean): void;
}

export interface FrameLinks {
  device: DeviceLink | null;
  firmware: FirmwareLink | null;
  tasks: TasksLink | null;
  notes: NotesLink | null;
  focus: FocusLink | null;
  support: SupportLink;
  onboarding: OnboardingLink | null;
  guard: GuardLink | null;
  habits: HabitsLink | null;
  habitReminders: HabitRemindersLink | null;
  navigation: NavigationLink | null;
}

// Until the support feature is plugged in, its screen is a placeholder that opens and closes
// here and has no draft to save.
export function placeholderSupport(): SupportLink {
  const state = createStore(() => ({ unreadCount: 0, isPresented: false }));
  return {
    state,
    present: () => state.setState({ isPresented: true }),
    dismiss: () => state.setState({ isPresented: false }),
    flushDraft: () => Promise.resolve(),
  };
}

export function emptyLinks(): FrameLinks {
  return {
    device: null,
    firmware: null,
    tasks: null,
    notes: null,
    focus: null,
    support: placeholderSupport(),
    onboarding: null,
    guard: null,
    habits: null,
    habitReminders: null,
    navigation: null,
  };
}

export const FrameLinkStore = createStore<FrameLinks>(emptyLinks);

// Plugs feature links in; a link given as null is taken out again.
export function linkFrame(links: Partial<FrameLinks>): void {
  FrameLinkStore.setState(links);
}

export function frameLinks(): FrameLinks {
  return FrameLinkStore.getState();
}

const noSubscription = () => () => undefined;

// A value read from a linked source, or the fallback while the source is not linked. The
// selector must return a primitive or a value held in the state, so that an unchanged
// state gives the same value.
export function useLinked<S, U>(source: ObservableStore<S> | null | undefined, select: (state: S) => U, fallback: U): U {
  const subscribe = useCallback(
    (onChange: () => void) => (source ? source.subscribe(() => onChange()) : noSubscription()),
    [source],
  );
  const read = () => (source ? select(source.getState()) : fallback);
  return useSyncExternalStore(subscribe, read, read);
}
