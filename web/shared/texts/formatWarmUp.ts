// Has the engine read its date and number data on another thread while the page's code loads
// (see formatWarmUpWorker.ts). Nothing waits for it: a format made before it is done reads the
// data itself, as it would without it.
export function warmUpFormatting(): void {
  if (typeof Worker !== "function") return;
  try {
    const worker = new Worker(new URL("./formatWarmUpWorker.ts", import.meta.url), { type: "module" });
    const end = () => worker.terminate();
    worker.addEventListener("message", end);
    worker.addEventListener("error", end);
  } catch {
    // a page that may not start workers formats as it would without them
  }
}
