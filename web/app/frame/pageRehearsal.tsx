// Renders a page once where nobody sees it, so that its first visit costs what a later one
// does: its code has run and been compiled, the style rules its icons insert on first use
// are in the page, and the text of its layout has been shaped.
//
// The page is rendered inside a hidden Activity in a root of its own that is not in the
// document. React renders a hidden tree without mounting its effects (only insertion
// effects run, which is where the icons add their style rules): a rehearsal starts no
// timer, sends nothing to the device and writes no document, provided the page keeps such
// work in its effects and handlers, out of its render, as React asks of every component.
// A page whose effects only measure and observe what it drew, and do nothing while it is
// outside the document, may be rehearsed with them (`effects`), so that their code has run
// before its visit too; they run while the root is still outside the document.
// Then what it drew is laid out in the view the page will be shown in and taken back within the
// same task, so it is never painted, and the root is unmounted.
//
// A visit draws a page more than once: what its refs and effects set on mounting (an anchor,
// a measured size, the note selected) draws it again at once. A rehearsal asked to can draw
// the page a second time too, as an update of what it drew, so that the code of that second
// drawing has run before the visit as well.
import { Activity, Suspense, type ComponentType } from "react";
import { createRoot } from "react-dom/client";

// Runs `work` when the page has nothing else to do.
export type IdleScheduler = (work: () => void) => void;

export interface RehearsalOptions {
  // Where the page will be shown, found when it is laid out; null leaves the layout out.
  stage: () => Element | null;
  idle: IdleScheduler;
  // A page not drawn by then (the program stayed busy, or the page waits for something) is
  // let go undrawn.
  limitMs?: number;
  // The page is drawn again over its first drawing before it is laid out.
  redraw?: boolean;
  // The page's effects and refs are mounted with its drawing, and let go with it.
  effects?: boolean;
}

const SENTINEL = "data-rehearsal-end";

// A page drawn with more elements than this (a list of a thousand notes) is not laid out: that
// takes longer in one task than input should wait, and its visit lays it out as any visit does.
export const LAYOUT_LIMIT = 2000;

// Marks the end of the hidden tree, so that a page that draws nothing is seen as drawn too;
// `drawing` tells one drawing from the next.
function End({ drawing }: { drawing: number }) {
  return <template {...{ [SENTINEL]: String(drawing) }} />;
}

// Lays the drawn elements themselves out in `stage`, and gives them back to the root as React
// left them. React hid the top elements of the tree by their inline display; they are shown
// again inside a holder that is invisible, out of the flow and unreachable, and that is gone
// before the task ends. A copy would make every element twice, and leave both to the collector
// once the page is unmounted.
function layOutDrawn(container: Element, stage: Element): void {
  const end = container.querySelector(`:scope > [${SENTINEL}]`);
  const holder = document.createElement("div");
  holder.setAttribute("aria-hidden", "true");
  holder.inert = true;
  holder.style.cssText = "position:absolute;inset:0;visibility:hidden;pointer-events:none;contain:strict;animation:none";
  const moved: { node: ChildNode; display: string; priority: string }[] = [];
  for (const node of [...container.childNodes]) {
    if (node === end) continue;
    const style = node instanceof HTMLElement ? node.style : null;
    moved.push({ node, display: style?.getPropertyValue("display") ?? "", priority: style?.getPropertyPriority("display") ?? "" });
    style?.removeProperty("display");
    holder.append(node);
  }
  stage.append(holder);
  try {
    holder.getBoundingClientRect();
  } finally {
    holder.remove();
    for (const { node, display, priority } of moved) {
      if (display && node instanceof HTMLElement) node.style.setProperty("display", display, priority);
      container.insertBefore(node, end);
    }
  }
}

export interface Rehearsal {
  // The page was drawn and laid out.
  laidOut: boolean;
  // From asking React to draw the page to the page drawn.
  drawMs: number;
}

// Resolves true once the hidden tree's end reads `drawing`, false if not by `limitMs`; `stop`
// lets it go at once.
function drawn(container: Element, drawing: number, limitMs: number): { done: Promise<boolean>; stop(): void } {
  let stop = () => {};
  const done = new Promise<boolean>((resolve) => {
    const end = (result: boolean) => {
      observer.disconnect();
      clearTimeout(timer);
      resolve(result);
    };
    const observer = new MutationObserver(() => {
      if (container.querySelector(`:scope > [${SENTINEL}="${drawing}"]`)) end(true);
    });
    observer.observe(container, { childList: true, attributes: true, subtree: true, attributeFilter: [SENTINEL] });
    const timer = setTimeout(() => end(false), limitMs);
    stop = () => end(false);
  });
  return { done, stop: () => stop() };
}

export async function rehearsePage(
  Page: ComponentType,
  { stage, idle, limitMs = 3000, redraw = false, effects = false }: RehearsalOptions,
): Promise<Rehearsal> {
  const container = document.createElement("div");
  const asked = performance.now();
  let waiting = drawn(container, 0, limitMs);
  // A page that fails fails again when visited, where its boundary shows and reports it.
  const root = createRoot(container, { onUncaughtError: () => waiting.stop(), onCaughtError: () => {}, onRecoverableError: () => {} });
  const draw = (drawing: number) =>
    root.render(
      <Activity mode={effects ? "visible" : "hidden"}>
        <Suspense fallback={null}>
          <Page />
        </Suspense>
        <End drawing={drawing} />
      </Activity>,
    );
  try {
    draw(0);
    if (!(await waiting.done)) return { laidOut: false, drawMs: 0 };
    const drawMs = performance.now() - asked;
    if (redraw) {
      waiting = drawn(container, 1, limitMs);
      draw(1);
      if (!(await waiting.done)) return { laidOut: false, drawMs };
    }
    return await new Promise<Rehearsal>((resolve) =>
      idle(() => {
        let laidOut = false;
        try {
          const where = stage();
          if (where && container.getElementsByTagName("*").length <= LAYOUT_LIMIT) {
            layOutDrawn(container, where);
            laidOut = true;
          }
        } finally {
          resolve({ laidOut, drawMs });
        }
      }),
    );
  } finally {
    root.unmount();
  }
}
