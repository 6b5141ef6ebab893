// Animation frames for "after the page has been drawn". The main window starts hidden, and
// a hidden page gets no frames at all; there a short timer stands in for each frame, or
// the program would only learn that the page is ready once its fallback shows the window.
const hiddenFrameMs = 16;

export function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    let done = false;
    const finish = () => {
      if (done) return;
      done = true;
      document.removeEventListener("visibilitychange", onVisibility);
      resolve();
    };
    const onVisibility = () => {
      if (document.visibilityState === "hidden") setTimeout(finish, hiddenFrameMs);
    };
    requestAnimationFrame(finish);
    document.addEventListener("visibilitychange", onVisibility);
    onVisibility();
  });
}

export async function afterTwoFrames(): Promise<void> {
  await nextFrame();
  await nextFrame();
}
