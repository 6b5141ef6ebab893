// Has the engine load the page's text faces on another thread while the page's code loads
// (see textEngineWarmUpWorker.ts). Nothing waits for it: a text laid out before it is done
// does that work itself, as it would without it.
import type { TextEngineWarmUp } from "./textEngineWarmUpWorker";

// The page's font stack; the platform's mark on the document picks it, so read after that.
function pageFont(): string {
  try {
    return getComputedStyle(document.documentElement).getPropertyValue("--font").trim();
  } catch {
    return "";
  }
}

export function warmUpTextEngine(): void {
  if (typeof Worker !== "function") return;
  try {
    const worker = new Worker(new URL("./textEngineWarmUpWorker.ts", import.meta.url), { type: "module" });
    const end = () => worker.terminate();
    worker.addEventListener("message", end);
    worker.addEventListener("error", end);
    worker.postMessage({ font: pageFont() } satisfies TextEngineWarmUp);
  } catch {
    // a page that may not start workers does this work itself, as it would without them
  }
}
