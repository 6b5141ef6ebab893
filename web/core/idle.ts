type RequestIdle = (callback: (deadline: IdleDeadline) => void, options: IdleRequestOptions) => unknown;

// Runs `work` in the page's next idle period, given to it; where the engine cannot say when
// the page is idle (no `requestIdle`): soon, with no period.
function askIdle(requestIdle: RequestIdle | undefined, work: (period: IdleDeadline | null) => void): void {
  if (typeof requestIdle === "function") requestIdle((deadline) => work(deadline), { timeout: 2000 });
  else setTimeout(() => work(null), 50);
}

// Runs `work` when the page has nothing else to do; where the engine cannot say when that is,
// soon.
export function whenIdle(work: () => void): void {
  askIdle(globalThis.requestIdleCallback, () => work());
}

// Runs `work` in the page's next idle period with the milliseconds left of it: none when the
// wait for one timed out, Infinity where the engine cannot say when the page is idle.
export function whenIdleWithRoom(work: (roomMs: number) => void): void {
  askIdle(globalThis.requestIdleCallback, (period) =>
    work(period === null ? Infinity : period.didTimeout ? 0 : period.timeRemaining()),
  );
}

// A step asked for while an idle period still has this long to run goes on in that period.
const STEP_ROOM_MS = 10;

// Runs each step in an idle moment. The engine runs a callback asked for during an idle period
// only in the next one, up to 50 ms later when nothing is drawn, so a run of steps would wait
// for seconds in all. A step asked for while the period it follows still has room runs in it,
// after any input waiting (a task, which input goes before). Where the engine cannot say when
// the page is idle: soon.
export function idleSteps(requestIdle: RequestIdle | undefined = globalThis.requestIdleCallback): (work: () => void) => void {
  let period: IdleDeadline | null = null;
  const ask = (work: () => void) =>
    askIdle(requestIdle, (given) => {
      period = given;
      work();
    });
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
