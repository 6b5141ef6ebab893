// The icons the page can draw so far. The whole table (icons.ts) is a module of its own that
// loads after the window's first screen: that screen hands in its own few icons before it
// renders, and an icon asked for before the table is there is drawn as an empty square of
// its size until the table arrives.
import type { FluentIcon } from "@fluentui/react-icons/headless";
import { createStore } from "./store";
import type { KitIconName } from "./icons";

export type IconGlyphs = Partial<Record<KitIconName, FluentIcon>>;

interface IconSetState {
  glyphs: IconGlyphs;
  // The whole table is in: a name still missing is not an icon of the kit.
  complete: boolean;
}

export const IconSetStore = createStore<IconSetState>(() => ({ glyphs: {}, complete: false }));

export function addIcons(glyphs: IconGlyphs): void {
  IconSetStore.setState((state) => ({ glyphs: { ...state.glyphs, ...glyphs } }));
}

let table: Promise<IconGlyphs> | null = null;

// Loads the whole table once; a load that fails is tried again at the next call.
export function loadAllIcons(): Promise<void> {
  table ??= import("./icons").then(
    ({ KIT_ICONS }) => KIT_ICONS,
    (error: unknown) => {
      table = null;
      throw error;
    },
  );
  return table.then((glyphs) => {
    if (IconSetStore.getState().complete) return;
    IconSetStore.setState((state) => ({ glyphs: { ...state.glyphs, ...glyphs }, complete: true }));
  });
}
