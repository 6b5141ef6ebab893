// Entry script of both windows: the window's label picks the view.
import "./shared/styles/base.css";
import { windowLabel } from "./core/bridge";
import { beginFirstLoads } from "./app/start/firstLoads";
import type { StartServices } from "./shared/feature/startServices";
import { markPlatform } from "./shared/styles/platform";

async function boot(): Promise<void> {
  performance.mark("qorvex:boot");
  if (windowLabel() === "quicknote") {
    // Never the main window's start sequence: this window owns no data.
    const element = document.getElementById("root");
    if (element) await (await import("./app/quicknote/QuickNoteWindow")).mount(element);
    return;
  }
  // The rest of the main window's code comes after the frame is shown on a set-up home, and as
  // soon as the documents say so on a new one.
  let rest: Promise<StartServices> | undefined;
  const loadRest = () => (rest ??= import("./app/start/mainWindow").then((module) => module.mainWindowServices()));
  beginFirstLoads(loadRest);
  const [{ start }, { firstFrameServices }] = await Promise.all([
    import("./app/start/start"),
    import("./app/start/firstFrame"),
  ]);
  await start(firstFrameServices(), loadRest);
}

markPlatform();
void boot();
