// Runs `work` when the page has nothing else to do; where the engine cannot say when that is,
// soon.
export function whenIdle(work: () => void): void {
  if (typeof requestIdleCallback === "function") requestIdleCallback(() => work(), { timeout: 2000 });
  else setTimeout(work, 50);
}
