// How a page asks the frame to show something else; the frame plugs its navigator in at the
// start, and until then a page's request goes nowhere.
export interface PageNavigation {
  openSettings(pane: string): void;
}

let plugged: PageNavigation | null = null;

export function plugPageNavigation(navigation: PageNavigation | null): void {
  plugged = navigation;
}

export function openSettingsPane(pane: string): void {
  plugged?.openSettings(pane);
}
