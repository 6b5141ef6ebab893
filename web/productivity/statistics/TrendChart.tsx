// The statistics page's seven-day columns: focus minutes or completed tasks per day, with
// "?" on a day whose value is not known. Pointing at a column selects its day.
//
// The columns are placed in shares of the plot's width, which the engine lays out, so the chart
// is drawn once at its box's width without measuring the box first: the plot takes the box less
// the axis, and the axis's figures stand in that strip to its right.
import { niceTicks, type SummaryDay } from "./daySummary";
import type { ReportText } from "./reportText";

export type TrendMode = "focus" | "tasks";

const AXIS = 36;
const NARROWEST = 280;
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

// A share of the plot's width, as an SVG length.
const share = (fraction: number) => `${fraction * 100}%`;

const plotSize = { width: `calc(100% - ${AXIS}px)`, minWidth: NARROWEST - AXIS, overflow: "visible" } as const;

export function TrendChart({ days, mode, report, today, selected, onSelect }: TrendChartProps) {
  const values = days.map((day) => valueOf(day, mode));
  const largest = Math.max(0, ...values.map((value) => value ?? 0));
  const max = Math.max(mode === "focus" ? 30 : 4, largest * 1.15);
  const column = 1 / days.length;
  const y = (value: number) => TOP + PLOT_HEIGHT - (value / max) * PLOT_HEIGHT;
  const valueText = (day: SummaryDay, value: number) => (mode === "focus" ? report.duration(day.focusSeconds) : report.number(value));

  return (
    <div className="stats-chart" onMouseLeave={() => onSelect(null)}>
      <svg height={HEIGHT} style={plotSize} role="img" aria-label={report.text("Oxirgi 7 kun", "The last 7 days", "Последние 7 дней")}>
        {niceTicks(max).map((tick) => (
          <g key={tick} className="stats-chart-grid">
            <line x1={0} x2="100%" y1={y(tick)} y2={y(tick)} />
            <text x="100%" dx={AXIS - 4} y={y(tick) + 4} textAnchor="end">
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
              <rect x={share(column * index)} y={TOP} width={share(column)} height={PLOT_HEIGHT + LABELS} fill="transparent" />
              {selected === day.date ? <line className="stats-chart-rule" x1={share(center)} x2={share(center)} y1={TOP} y2={BASELINE} /> : null}
              {value === null ? (
                <text className="stats-chart-unknown" x={share(center)} y={BASELINE - 6} textAnchor="middle">
                  ?
                </text>
              ) : (
                <rect
                  className="stats-chart-bar"
                  x={share(center - barWidth / 2)}
                  y={BASELINE - barHeight}
                  width={share(barWidth)}
                  height={barHeight}
                  rx={4}
                  opacity={isToday ? 1 : 0.32}
                >
                  <title>{`${report.date(day.date, "EEEE d MMM")}: ${valueText(day, value)}`}</title>
                </rect>
              )}
              <text className={isToday ? "stats-chart-label today" : "stats-chart-label"} x={share(center)} y={164} textAnchor="middle">
                {report.date(day.date, "EEE")}
              </text>
            </g>
          );
        })}
      </svg>
    </div>
  );
}
