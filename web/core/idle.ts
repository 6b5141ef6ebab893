// Runs `work` when the page has nothing else to do; where the engine cannot say when that is,
// soon.
export function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => work(), { timeout: 2000 });
  else setTimeout(work, 50);
}

// A step asked for while an idle period still has this long to run goes on in that period.
const STEP_ROOM_MS = 10;

// Runs each step in an idle moment. The engine runs a callback asked for during an idle period
// only in the next one, up to 50 ms later when nothing is drawn, so a run of steps would wait
// for seconds in all. A step asked for while the period it follows still has room runs in it,
// after any input waiting (a task, which input goes before). Where the engine cannot say when
// the page is idle: soon.
export function idleSteps(
  requestIdle: ((callback: (deadline: IdleDeadline) => void, options: IdleRequestOptions) => unknown) | undefined = globalThis.requestIdleCallback,
): (work: () => void) => void {
  let period: IdleDeadline | null = null;
  const inPeriod = (work: () => void) => (deadline: IdleDeadline) => {
    period = deadline;
    work();
  };
  const ask = (work: () => void) => {
    if (typeof requestIdle === "function") requestIdle(inPeriod(work), { timeout: 2000 });
    else setTimeout(work, 50);
  };
  return (work) => {
    if (period === null || period.timeRemaining() < STEP_ROOM_MS) {
      ask(work);
      return;
    }
    setTimeout(() => {
      if (period !== null && period.timeRemaining() >= STEP_ROOM_MS) work();
      else ask(work);
    }, 0);
  };
}
