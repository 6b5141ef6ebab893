// The statistics page's seven-day columns: focus minutes or completed tasks per day, with
// "?" on a day whose value is not known. Pointing at a column selects its day.
import { useEffect, useRef, useState } from "react";
import { niceTicks, type SummaryDay } from "./daySummary";
import type { ReportText } from "./reportText";

export type TrendMode = "focus" | "tasks";

const AXIS = 36;
const LABELS = 24;
const TOP = 10;
const PLOT_HEIGHT = 136;
const HEIGHT = 170;
const BASELINE = TOP + PLOT_HEIGHT;

export interface TrendChartProps {
  days: readonly SummaryDay[];
  mode: TrendMode;
  report: ReportText;
  today: number;
  selected: number | null;
  onSelect(day: number | null): void;
}

function valueOf(day: SummaryDay, mode: TrendMode): number | null {
  if (mode === "focus") return day.focusAvailable ? day.focusSeconds / 60 : null;
  return day.tasksAvailable ? day.tasks : null;
}

export function TrendChart({ days, mode, report, today, selected, onSelect }: TrendChartProps) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(720);
  useEffect(() => {
    const element = box.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => setWidth(Math.max(280, Math.round(element.clientWidth))));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const values = days.map((day) => valueOf(day, mode));
  const largest = Math.max(0, ...values.map((value) => value ?? 0));
  const max = Math.max(mode === "focus" ? 30 : 4, largest * 1.15);
  const plotWidth = width - AXIS;
  const column = plotWidth / days.length;
  const y = (value: number) => TOP + PLOT_HEIGHT - (value / max) * PLOT_HEIGHT;
  const valueText = (day: SummaryDay, value: number) => (mode === "focus" ? report.duration(day.focusSeconds) : report.number(value));

  return (
    <div ref={box} className="stats-chart" onMouseLeave={() => onSelect(null)}>
      <svg width={width} height={HEIGHT} viewBox={`0 0 ${width} ${HEIGHT}`} role="img" aria-label={report.text("Oxirgi 7 kun", "The last 7 days", "Последние 7 дней")}>
        {niceTicks(max).map((tick) => (
          <g key={tick} className="stats-chart-grid">
            <line x1={0} x2={plotWidth} y1={y(tick)} y2={y(tick)} />
            <text x={width - 4} y={y(tick) + 4} textAnchor="end">
              {report.number(tick)}
            </text>
          </g>
        ))}
        {days.map((day, index) => {
          const value = values[index];
          const center = column * index + column / 2;
          const isToday = day.date === today;
          const barHeight = value === null ? 0 : Math.max(value > 0 ? 3 : 0, (value / max) * PLOT_HEIGHT);
          const barWidth = column * 0.48;
          return (
            <g
              key={day.date}
              className={`stats-chart-day ${mode}`}
              onMouseEnter={() => onSelect(day.date)}
              onClick={() => onSelect(selected === day.date ? null : day.date)}
            >
              <rect x={column * index} y={TOP} width={column} height={PLOT_HEIGHT + LABELS} fill="transparent" />
              {selected === day.date ? <line className="stats-chart-rule" x1={center} x2={center} y1={TOP} y2={BASELINE} /> : null}
              {value === null ? (
                <text className="stats-chart-unknown" x={center} y={BASELINE - 6} textAnchor="middle">
                  ?
                </text>
              ) : (
                <rect
                  className="stats-chart-bar"
                  x={center - barWidth / 2}
                  y={BASELINE - barHeight}
                  width={barWidth}
                  height={barHeight}
                  rx={4}
                  opacity={isToday ? 1 : 0.32}
                >
                  <title>{`${report.date(day.date, "EEEE d MMM")}: ${valueText(day, value)}`}</title>
                </rect>
              )}
              <text className={isToday ? "stats-chart-label today" : "stats-chart-label"} x={center} y={164} textAnchor="middle">
                {report.date(day.date, "EEE")}
              </text>
            </g>
          );
        })}
      </svg>
    </div>
  );
}
