// Entry script of both windows: the window's label picks the view.
import "./shared/styles/base.css";
import { windowLabel } from "./core/bridge";

async function boot(): Promise<void> {
  if (windowLabel() === "quicknote") {
    // QUICK-NOTE VIEW NOT BUILT YET: until its module exists this window renders nothing.
    // It must never run the main window's start sequence.
    return;
  }
  const [{ start }, { mainWindowServices }] = await Promise.all([
    import("./app/start/start"),
    import("./app/start/mainWindow"),
  ]);
  await start(mainWindowServices());
}

void boot();
