// Puts the colour theme and the window material on the document element, where
// the sheets read them ("data-theme", colour scheme, class "mica").

export type Theme = "light" | "dark";

/** Runs a callback at the next animation frame; tests pass a manual one. */
export type NextFrame = (callback: () => void) => void;

const defaultNextFrame: NextFrame = (callback) => {
  requestAnimationFrame(() => callback());
};

const pendingSwitch = new WeakMap<HTMLElement, number>();

/**
 * Sets the theme on `root`. Transitions stay off until two frames have been
 * drawn with the new tokens, so hover fades do not blend the old and new
 * colours: the switch lands in a single frame.
 */
export function applyTheme(
  theme: Theme,
  root: HTMLElement = document.documentElement,
  nextFrame: NextFrame = defaultNextFrame,
): void {
  root.style.colorScheme = theme;
  if (root.getAttribute("data-theme") === theme) return;
  const token = (pendingSwitch.get(root) ?? 0) + 1;
  pendingSwitch.set(root, token);
  root.classList.add("theme-switching");
  root.setAttribute("data-theme", theme);
  nextFrame(() =>
    nextFrame(() => {
      // A newer switch owns the class until its own frames have passed.
      if (pendingSwitch.get(root) === token) root.classList.remove("theme-switching");
    }),
  );
}

/** Turns the translucent page backgrounds for the backdrop material on or off. */
export function applyMaterialClass(on: boolean, root: HTMLElement = document.documentElement): void {
  root.classList.toggle("mica", on);
}
