// Folding a change of one source document into the journal. The journal's `sources` already
// holds the new text; the previous text tells which tasks changed their completion.
import { flatText, type DocText } from "../../core/pieceText";
import { localDayKey, localTimeZoneIdentifier, type Instant } from "../../shared/day/calendarMath";
import { finiteNumber, isRecord } from "../../shared/storedValue";
import { type FocusSession, readFocusHistory } from "../focus/public";
import { readTaskText } from "../tasks/public";
import { FOCUS_HISTORY_SOURCE, HABIT_CONFIGURATIONS_SOURCE, HABITS_SOURCE, TASKS_SOURCE, type HabitValue, type MomentsHistory } from "./momentsHistory";
import { foldTasks, stripDeletedTask } from "./taskFold";

export interface FoldContext {
  now: Instant;
  newId: () => string;
}

function parse(text: DocText | undefined): unknown {
  if (text === undefined) return undefined;
  try {
    return JSON.parse(flatText(text));
  } catch {
    return undefined;
  }
}

function foldFocusHistory(journal: MomentsHistory, text: DocText | undefined, context: FoldContext): void {
  const value = parse(text);
  if (value === undefined) return;
  let sessions: FocusSession[];
  try {
    sessions = readFocusHistory(value, context.now, context.newId);
  } catch {
    return;
  }
  const tasks = readTaskText(journal.sources[TASKS_SOURCE], context);
  const ids = tasks === null ? null : new Set(tasks.map((task) => task.id));
  for (const read of sessions) {
    const { endedAt, startedAt } = read;
    if (endedAt === null || endedAt < startedAt || endedAt > context.now) continue;
    const session = stripDeletedTask(read, ids);
    const index = journal.focus.findIndex((kept) => kept.id === session.id);
    if (index >= 0) journal.focus[index] = session;
    else journal.focus.push(session);
  }
}

const COUNT_FIELD: Record<string, string> = { drink_water: "waterCount", read_books: "readingCount" };

function habitValues(counts: Record<string, unknown>, configurations: unknown[]): HabitValue[] {
  const values: HabitValue[] = [];
  for (const configuration of configurations) {
    if (!isRecord(configuration) || typeof configuration.id !== "string") continue;
    const id = configuration.id;
    values.push({
      id,
      title: typeof configuration.title === "string" ? configuration.title : "",
      count: finiteNumber(counts[COUNT_FIELD[id] ?? "walkingCount"]) ?? 0,
      target: finiteNumber(configuration.dailyTarget) ?? 1,
      enabled: configuration.enabled !== false,
      unit: "checkIn",
    });
  }
  return values;
}

function foldHabits(journal: MomentsHistory, key: string, initial: boolean, context: FoldContext): void {
  const counts = parse(journal.sources[HABITS_SOURCE]);
  const configurations = parse(journal.sources[HABIT_CONFIGURATIONS_SOURCE]);
  if (!isRecord(counts) || typeof counts.dayKey !== "string" || !Array.isArray(configurations)) return;
  // A day's counts seen only after the day ended are not that day's final word.
  if (counts.dayKey !== localDayKey(context.now) && (initial || key === HABIT_CONFIGURATIONS_SOURCE)) return;
  const values = habitValues(counts, configurations);
  const timeZoneIdentifier = localTimeZoneIdentifier();
  const last = journal.habitDays[journal.habitDays.length - 1];
  if (
    last !== undefined &&
    last.dayKey === counts.dayKey &&
    last.timeZoneIdentifier === timeZoneIdentifier &&
    JSON.stringify(last.values) === JSON.stringify(values)
  ) {
    return;
  }
  journal.habitDays.push({
    id: context.newId(),
    dayKey: counts.dayKey,
    timeZoneIdentifier,
    observedAt: context.now,
    baseline: initial,
    values,
  });
}

// Folds the text now held under `key` into the journal, which is changed in place: callers
// hand in a copy (`copyJournal`).
export function applyHistorySource(
  journal: MomentsHistory,
  key: string,
  previousText: DocText | undefined,
  context: FoldContext,
  initial = false,
): void {
  const text = journal.sources[key];
  if (key === TASKS_SOURCE) {
    const tasks = readTaskText(text, context);
    if (tasks !== null) foldTasks(journal, tasks, previousText, initial, context);
  } else if (key === FOCUS_HISTORY_SOURCE) {
    foldFocusHistory(journal, text, context);
  } else if (key === HABITS_SOURCE || key === HABIT_CONFIGURATIONS_SOURCE) {
    foldHabits(journal, key, initial, context);
  }
}
