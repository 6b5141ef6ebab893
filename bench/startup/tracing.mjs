// The engine's trace through its DevTools protocol, asked of the browser's session: events
// are collected from `startTracing` until the returned `stop` has resolved with them all.
export async function startTracing(browser, categories) {
  const events = [];
  let complete;
  const completed = new Promise((resolve) => (complete = resolve));
  browser.onEvent((message) => {
    if (message.method === "Tracing.dataCollected") events.push(...message.params.value);
    if (message.method === "Tracing.tracingComplete") complete();
  });
  await browser.send("Tracing.start", { transferMode: "ReportEvents", traceConfig: { includedCategories: categories } });
  return async () => {
    await browser.send("Tracing.end");
    await completed;
    return events;
  };
}
