// Which elements Tab visits inside a dialog, and where it goes next.

const CANDIDATES = 'button, input, textarea, [tabindex="0"]';

/** The dialog's enabled buttons, inputs, text areas and tab-index-0 elements, in document order. */
export function trapTargets(container: Element): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(CANDIDATES)).filter((element) => {
    if (element.matches(":disabled")) return false;
    // Roving tab stops (the unchosen options of a radio group) stay out.
    if (element.getAttribute("tabindex") === "-1") return false;
    if (element instanceof HTMLInputElement && element.type === "hidden") return false;
    if (element.closest("[hidden]")) return false;
    return true;
  });
}

/** The element after (or before, going backwards) `current`, wrapping at the ends. */
export function nextTrapTarget(
  targets: readonly HTMLElement[],
  current: Element | null,
  backwards: boolean,
): HTMLElement | null {
  if (targets.length === 0) return null;
  const index = current ? targets.indexOf(current as HTMLElement) : -1;
  if (index < 0) return backwards ? targets[targets.length - 1] : targets[0];
  const step = backwards ? -1 : 1;
  return targets[(index + step + targets.length) % targets.length];
}
