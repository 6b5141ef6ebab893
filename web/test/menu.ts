// Chooses an entry of the kit's shared menu (a Select's options), which the tests render
// without the overlay host that draws it.
import { act, fireEvent } from "@testing-library/react";
import { isMenuAction, OverlayStore } from "../shared/kit/overlayStore";

export function chooseFromMenu(opener: HTMLElement, label: string): void {
  fireEvent.click(opener);
  const item = OverlayStore.getState().menu?.items.find((entry) => isMenuAction(entry) && entry.label === label);
  if (!item || !isMenuAction(item)) throw new Error(`no menu entry "${label}"`);
  act(() => {
    item.onSelect?.();
    OverlayStore.setState({ menu: null });
  });
}
