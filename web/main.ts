// Entry script of both windows: the window's label picks the view.
import "./shared/styles/base.css";
import { windowLabel } from "./core/bridge";
import type { StartServices } from "./shared/feature/startServices";

// The features the main window starts with. Each is handed to the start sequence here as
// it is built; the sequence skips the steps of those not given yet. Loaded only by the
// main window, so the quick-note window never pulls the main window's code in.
async function mainWindowServices(): Promise<StartServices> {
  const [{ SettingsStore }, { Notifier }, { frameStartServices }] = await Promise.all([
    import("./shared/settings"),
    import("./shared/notifier"),
    import("./app/frame"),
    import("./shared/styles/main-window.css"),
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
  const [{ start }, services] = await Promise.all([import("./app/start/start"), mainWindowServices()]);
  await start(services);
}

void boot();
