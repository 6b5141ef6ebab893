// The card's sizes and its entrance: every element fades in over its own window of the
// 2.2 s animation. Exports and the report always draw the last frame.
export type ArtworkFormat = "device" | "square" | "story";

export const ARTWORK_FORMATS: Readonly<Record<ArtworkFormat, { width: number; height: number }>> = {
  device: { width: 456, height: 280 },
  story: { width: 1080, height: 1920 },
  square: { width: 1080, height: 1080 },
};

export const MOMENT_DURATION = 2.2;

export const MOMENT_TIMELINE = {
  surface: [0, 0.35],
  accent: [0.2, 0.7],
  metric: [0.65, 1.35],
  progress: [0.9, 1.75],
  support: [1.2, 1.95],
  mark: [1.5, 2.2],
} as const satisfies Record<string, readonly [number, number]>;

export type TimelineElement = keyof typeof MOMENT_TIMELINE;

export interface ArtworkState {
  seconds: number;
  reducedMotion: boolean;
}

export const FINAL_FRAME: ArtworkState = { seconds: MOMENT_DURATION, reducedMotion: true };

export type Timeline = Record<TimelineElement, number> & { finished: boolean; bounce: number };

function eased(seconds: number, [start, end]: readonly [number, number]): number {
  const p = Math.min(1, Math.max(0, (seconds - start) / (end - start)));
  return p * p * (3 - 2 * p);
}

export function timelineAt(state: ArtworkState): Timeline {
  const finished = state.reducedMotion || state.seconds >= MOMENT_DURATION;
  const seconds = Number.isFinite(state.seconds) ? state.seconds : MOMENT_DURATION;
  const at = (element: TimelineElement) => (state.reducedMotion ? 1 : eased(seconds, MOMENT_TIMELINE[element]));
  const mark = at("mark");
  return {
    surface: at("surface"),
    accent: at("accent"),
    metric: at("metric"),
    progress: at("progress"),
    support: at("support"),
    mark,
    finished,
    bounce: finished ? 0 : Math.sin(mark * Math.PI),
  };
}
