// Entry script of both windows: the window's label picks the view.
import "./shell/styles/base.css";
import { windowLabel } from "./core/bridge";
import type { StartServices } from "./core/start/services";

// The features the main window starts with. Each is handed to the start sequence here as
// it is built; the sequence skips the steps of those not given yet. Loaded only by the
// main window, so the quick-note window never pulls the main window's code in.
async function mainWindowServices(): Promise<StartServices> {
  const [{ SettingsStore }, { Notifier }, { frameStartServices }] = await Promise.all([
    import("./productivity/settings"),
    import("./shell/notifier"),
    import("./shell/frame"),
    import("./shell/styles/main-window.css"),
  ]);
  return {
    ...frameStartServices(),
    settings: { store: SettingsStore, init: () => SettingsStore.init() },
    notifier: Notifier,
  };
}

async function boot(): Promise<void> {
  if (windowLabel() === "quicknote") {
    // QUICK-NOTE VIEW NOT BUILT YET: until its module exists this window renders nothing.
    // It must never run the main window's start sequence.
    return;
  }
  const [{ start }, services] = await Promise.all([import("./core/start/start"), mainWindowServices()]);
  await start(services);
}

void boot();
