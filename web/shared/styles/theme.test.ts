import { afterEach, describe, expect, it } from "vitest";
import { applyMaterialClass, applyTheme } from "./theme";

function manualFrames() {
  const queue: Array<() => void> = [];
  return {
    nextFrame: (callback: () => void) => {
      queue.push(callback);
    },
    /** Runs the callbacks queued for the next frame. */
    frame: () => {
      for (const callback of queue.splice(0)) callback();
    },
  };
}

afterEach(() => {
  const root = document.documentElement;
  root.removeAttribute("data-theme");
  root.className = "";
  root.style.colorScheme = "";
});

describe("applyTheme", () => {
  it("switches the theme with transitions held off for two frames", () => {
    const root = document.documentElement;
    const frames = manualFrames();
    applyTheme("dark", root, frames.nextFrame);
    expect(root.getAttribute("data-theme")).toBe("dark");
    expect(root.style.colorScheme).toBe("dark");
    expect(root.classList.contains("theme-switching")).toBe(true);
    frames.frame();
    expect(root.classList.contains("theme-switching")).toBe(true);
    frames.frame();
    expect(root.classList.contains("theme-switching")).toBe(false);
  });

  it("a second switch before the first has settled keeps transitions off until its own frames pass", () => {
    const root = document.documentElement;
    const frames = manualFrames();
    applyTheme("dark", root, frames.nextFrame);
    frames.frame();
    applyTheme("light", root, frames.nextFrame);
    frames.frame(); // the first switch's second frame
    expect(root.classList.contains("theme-switching")).toBe(true);
    frames.frame();
    expect(root.classList.contains("theme-switching")).toBe(false);
    expect(root.getAttribute("data-theme")).toBe("light");
  });

  it("setting the theme it already has changes nothing", () => {
    const root = document.documentElement;
    const frames = manualFrames();
    applyTheme("light", root, frames.nextFrame);
    frames.frame();
    frames.frame();
    applyTheme("light", root, frames.nextFrame);
    expect(root.classList.contains("theme-switching")).toBe(false);
  });
});

describe("applyMaterialClass", () => {
  it("sets and clears the mica class", () => {
    const root = document.documentElement;
    applyMaterialClass(true, root);
    expect(root.classList.contains("mica")).toBe(true);
    applyMaterialClass(false, root);
    expect(root.classList.contains("mica")).toBe(false);
  });
});
