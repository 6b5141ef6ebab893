// Runs in a worker while a window's page is loading its code. The first time the engine lays
// out text in a face it loads that face, and keeps it for the whole page process. Done here,
// on another thread, the page's first layout finds the faces ready. (Dates and numbers need no
// warming: the pages write them from the program's own tables.)

export interface TextEngineWarmUp {
  // The page's font stack, as its style sheets give it on this platform; empty for none.
  font: string;
}

// The weights the pages draw text in: each is a face of its own.
const WEIGHTS = ["400", "600", "700"];
const SAMPLE = "Bugun Today Сегодня 0123456789";

function loadFaces(font: string): void {
  if (!font || typeof OffscreenCanvas !== "function") return;
  const context = new OffscreenCanvas(4, 4).getContext("2d");
  if (!context) return;
  for (const weight of WEIGHTS) {
    context.font = `${weight} 14px ${font}`;
    context.fillText(SAMPLE, 0, 2);
  }
}

addEventListener("message", (event: MessageEvent<TextEngineWarmUp>) => {
  loadFaces(typeof event.data?.font === "string" ? event.data.font : "");
  postMessage("done");
});
