// The last summary the page made and what it was made from. A summary walks the whole journal
// and task list (a year of them takes a good part of a visit); a visit made with the same
// journal and stores, the same day and within the page's own refresh interval shows it again.
// Any change of what it was made from makes a new one, so a change is never shown stale; the
// time alone moves it on no later than the open page itself would.
import { startOfDay, type Instant } from "../../shared/day/calendarMath";

export interface SummaryCache<T> {
  // `inputs` are compared one by one by identity: pass every value the summary is made from.
  get(inputs: readonly unknown[], now: Instant, build: () => T): T;
}

// An input as the cache keeps it: an object only weakly. The summary waits for a later visit,
// and what it was made from (the journal of that moment, with the texts of its sources:
// megabytes of a long task list) must not stay for it once the stores have moved on; an
// object gone is not the one a visit asks with.
type Kept = { readonly object: WeakRef<object> } | { readonly value: unknown };

const keep = (input: unknown): Kept =>
  (typeof input === "object" && input !== null) || typeof input === "function" ? { object: new WeakRef(input) } : { value: input };

const isKept = (kept: Kept, input: unknown) => Object.is("object" in kept ? kept.object.deref() : kept.value, input);

export function summaryCache<T>(freshForMs: number): SummaryCache<T> {
  let last: { inputs: readonly Kept[]; now: Instant; value: T } | null = null;
  const fresh = (inputs: readonly unknown[], now: Instant) =>
    last !== null &&
    last.inputs.length === inputs.length &&
    last.inputs.every((kept, i) => isKept(kept, inputs[i])) &&
    now >= last.now &&
    now - last.now < freshForMs &&
    startOfDay(now) === startOfDay(last.now);
  return {
    get(inputs, now, build) {
      if (fresh(inputs, now)) return (last as { value: T }).value;
      const value = build();
      last = { inputs: inputs.map(keep), now, value };
      return value;
    },
  };
}
