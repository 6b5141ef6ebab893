// A hand-made statistics snapshot for the moment tests: the given metric values, one bucket
// (a day) unless told otherwise.
import type { MetricKey, MetricValue, StatisticsSnapshot } from "./statisticsSnapshot";

export function snapshotWith(
  values: Partial<Record<MetricKey, number | null>>,
  fields: Partial<StatisticsSnapshot> & { buckets?: number } = {},
): StatisticsSnapshot {
  const { buckets = 1, ...rest } = fields;
  const metrics: MetricValue[] = (["focusSeconds", "tasks", "habits", "habitTargets", "sessions"] as const).map((key) => ({
    key,
    value: values[key] ?? null,
    unit: "count",
    source: "completedFocusSessions",
    coverage: values[key] === undefined ? "UNAVAILABLE" : "COMPLETE",
    observedFrom: null,
    observedUntil: null,
  }));
  const day = new Date(2026, 2, 10).getTime();
  return {
    schemaVersion: 1,
    snapshotId: "snap",
    generatedAt: day + 3_600_000,
    sourceRevision: 1,
    locale: "en",
    timeZoneIdentifier: "UTC",
    periodStart: day,
    periodEndExclusive: day + 3_600_001,
    requestedPeriodLabel: "Mar 10, 2026",
    metricValues: metrics,
    dailyBuckets: Array.from({ length: buckets }, (_, i) => ({ date: day - (buckets - 1 - i) * 86_400_000, metrics })),
    habitSummaries: [],
    coverageByMetric: { focusSeconds: "COMPLETE", tasks: "COMPLETE", habits: "COMPLETE", habitTargets: "COMPLETE", sessions: "COMPLETE" },
    dataWarnings: [],
    historyStartedAt: new Date(2026, 0, 5).getTime(),
    latestFocus: null,
    milestoneEvidence: {},
    taskGoal: null,
    ...rest,
  };
}
