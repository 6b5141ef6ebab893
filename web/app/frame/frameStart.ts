// The frame's part of the main window's start once the features' code is there: the actions
// behind the keyboard and the quit flow, and the services started with the program. What it
// draws its first frame with is in `firstFrameServices`.
import type { StartServices } from "../../shared/feature/startServices";
import { routeToastActivation } from "../../shared/notifier/router";
import { AutostartSync } from "./autostartSync";
import { preloadFirstScreen, prepareLaterScreens } from "./firstScreen";
import { frameLinks } from "../../shared/feature/frameLinks";
import { Navigator } from "./navigator";
import { ShellActions } from "./shellActions";
import { openShortcuts } from "./uiStore";
import { afterWake, wakeWatch } from "./wakeWatch";
import { QuickNoteShortcut } from "./quickNoteShortcut";
import { mainTraySync } from "./traySync";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { deviceSession } from "../../device/deviceSession";
import { emitTo, on } from "../../core/bridge";
import { createQuickNoteBridge } from "../quicknote/quickNoteBridge";
import { updaterHoldsDevice } from "../../shared/quicknote/channel";
import { isSection } from "../../shared/feature/sections";

export type FrameStartServices = Required<
  Pick<
    StartServices,
    | "preloadFirstScreen"
    | "prepareLaterScreens"
    | "shellActions"
    | "navigator"
    | "ui"
    | "autostartSync"
    | "wakeWatcher"
    | "notificationRouting"
    | "traySync"
    | "quickNoteShortcut"
    | "quickNoteBridge"
  >
>;

// Each service starts once, however often it is asked to.
function once(start: () => unknown): () => void {
  let started = false;
  return () => {
    if (started) return;
    started = true;
    start();
  };
}

export function frameStartServices(): FrameStartServices {
  return {
    preloadFirstScreen: () => preloadFirstScreen(),
    prepareLaterScreens: () => prepareLaterScreens(),
    shellActions: ShellActions,
    navigator: Navigator,
    ui: { openShortcuts: () => openShortcuts() },
    autostartSync: { sync: () => void AutostartSync.sync() },
    wakeWatcher: { start: once(() => wakeWatch(() => afterWake())) },
    traySync: mainTraySync({
      settings: SettingsStore,
      connection: () => frameLinks().device?.connection ?? null,
      focus: FocusTimer,
      showMain: () => ShellActions.showMain(),
      navigate: (section) => Navigator.navigate(section),
      openSettings: (pane) => Navigator.openSettings(pane),
      presentSupport: () => frameLinks().support.present(),
    }),
    quickNoteShortcut: { apply: () => void QuickNoteShortcut.apply() },
    quickNoteBridge: createQuickNoteBridge({
      on,
      emitTo,
      host: () => frameLinks().notes?.quickNote ?? null,
      device: deviceSession.store,
      updating: () => updaterHoldsDevice(frameLinks().firmware?.notice.getState().stage),
      focus: FocusTimer,
      settings: SettingsStore,
      showMain: () => ShellActions.showMain(),
      navigate: (section) => {
        if (isSection(section)) Navigator.navigate(section);
      },
    }),
    notificationRouting: {
      start: once(() =>
        routeToastActivation({
          completeHabit: (habitId) => frameLinks().habits?.completeHabit(habitId),
          showMain: () => ShellActions.showMain(),
          navigate: (section) => Navigator.navigate(section),
          openSettings: (pane) => Navigator.openSettings(pane),
        }),
      ),
    },
  };
}
