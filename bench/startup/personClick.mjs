// A person's click on an element as the page sees it: the press and the release, then the
// click. An element's bare `click()` sends neither, so the page would take a bench's visits
// for a person doing nothing and might collect its garbage in the middle of them, which a
// person's clicks put off.
export const personClick = `(element) => {
  for (const type of ["pointerdown", "pointerup"])
    element.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerType: "mouse", isPrimary: true }));
  element.click();
}`;
