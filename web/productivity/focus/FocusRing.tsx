// The remaining time on a ring that fills clockwise from the top as the session goes on.
export const RING_SIZE = 252;
export const RING_STROKE = 8;
export const RING_RADIUS = (RING_SIZE - RING_STROKE) / 2 - RING_STROKE;
export const RING_CIRCUMFERENCE = 2 * Math.PI * RING_RADIUS;
// Never drawn completely empty: a sliver shows where the ring starts.
const MIN_SHOWN = 0.001;

export function ringOffset(progress: number): number {
  const shown = Number.isFinite(progress) ? Math.min(1, Math.max(MIN_SHOWN, progress)) : MIN_SHOWN;
  return RING_CIRCUMFERENCE * (1 - shown);
}

export interface FocusRingProps {
  progress: number;
  time: string;
  caption: string;
  running: boolean;
}

export function FocusRing({ progress, time, caption, running }: FocusRingProps) {
  const centre = RING_SIZE / 2;
  return (
    <div className="focus-ring" role="timer" aria-label={`${time} · ${caption}`} style={{ width: RING_SIZE, height: RING_SIZE }}>
      <svg width={RING_SIZE} height={RING_SIZE} viewBox={`0 0 ${RING_SIZE} ${RING_SIZE}`} aria-hidden>
        <g transform={`rotate(-90 ${centre} ${centre})`}>
          <circle className="track" cx={centre} cy={centre} r={RING_RADIUS} strokeWidth={RING_STROKE} fill="none" />
          <circle
            className={running ? "value running" : "value"}
            cx={centre}
            cy={centre}
            r={RING_RADIUS}
            strokeWidth={RING_STROKE}
            fill="none"
            strokeLinecap="round"
            strokeDasharray={RING_CIRCUMFERENCE}
            strokeDashoffset={ringOffset(progress)}
          />
        </g>
      </svg>
      <div className="focus-ring-centre">
        <span className="time">{time}</span>
        <span className="caption">{caption}</span>
      </div>
    </div>
  );
}
