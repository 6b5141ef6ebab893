// The main window's start: from an empty page to a running application, then the program
// is told that the front end is ready, which shows the window.
import { StrictMode, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { call, isDesktop } from "../../core/bridge";
import { installErrorHooks } from "../../core/diagnostics";
import { documents } from "../../core/documents";
import { collectGarbageWhenIdle } from "../../core/garbage";
import { wireDeviceGate } from "./deviceGate";
import { createFirmwareChecks } from "./firmwareChecks";
import { afterTwoFrames } from "./frames";
import { installKeyHandling } from "./keys";
import { PlaceholderRoot } from "./PlaceholderRoot";
import type { StartServices } from "../../shared/feature/startServices";
import { bindShellEvents } from "./shellEvents";
import { StorageNotice } from "./StorageNotice";
import { settingOn, wireStoreSubscriptions } from "./subscriptions";

const dayRefreshMs = 30_000;
const habitMaintenanceMs = 60_000;

// The stores that read none of the journal's sources start from the first load, before the
// frame is drawn.
function initFirstStores(services: StartServices): void {
  services.settings?.init();
  services.notes?.init();
  services.device?.init();
  services.firmware?.init();
  services.onboarding?.init();
  services.guard?.init();
}

// The stores of the journal's sources start once the journal is read.
function initJournalStores(services: StartServices): void {
  services.tasks?.init();
  services.focusTimer?.init();
  services.habits?.init();
  services.focusTimer?.configure();
}

// Rendered at once, so that the later steps and the program's ready call find it drawn.
function renderRoot(Root: ComponentType): void {
  const element = document.getElementById("root");
  if (!element) throw new Error("the page has no element with the id root");
  const root = createRoot(element);
  flushSync(() => {
    root.render(
      <StrictMode>
        <Root />
        <StorageNotice storage={documents} />
      </StrictMode>,
    );
  });
}

function startBackgroundServices(services: StartServices): void {
  services.support?.start();
  services.profileSync?.start();
  services.traySync?.start();
  services.quickNoteShortcut?.apply();
  services.autostartSync?.sync();
  services.notificationRouting?.start();
  services.wakeWatcher?.start();
  services.quickNoteBridge?.start();
}

// The frame, with its page area saying that the pages are coming, is shown to the person
// once it is painted, while the start reads the journal; the program is told "ready" only
// at the end of the start, as before. The journal is asked for only after this: its answer,
// long when it matters, would otherwise hold the paint. Onboarding is not shown this way, as
// it draws nothing before its stores have started.
async function showFrame(): Promise<void> {
  await afterTwoFrames();
  performance.mark("qorvex:shown");
  void call("app_frame_drawn").catch(() => undefined);
}

// Runs once per main-window page. A step that throws ends the sequence; the error hooks
// report it, and the program shows its window by itself a few seconds later unless the frame
// has already shown it.
export async function start(services: StartServices = {}): Promise<void> {
  installErrorHooks();
  performance.mark("qorvex:start");
  // Asked for now, waited for at its step below: the answer comes while the page renders.
  const identity = services.identity?.current().then(
    () => undefined,
    // the installation works without an identity; pairing and the cloud ask again
    () => undefined,
  );
  await documents.begin();
  performance.mark("qorvex:documents");
  initFirstStores(services);

  const { onboarding } = services;

  await services.preloadFirstScreen?.();
  performance.mark("qorvex:first-screen");
  // The frame is drawn first, and the journal (megabytes with a year of tasks) read after it;
  // the pages wait for the stores that read it. Nothing acts on the stores (no key, shell
  // event, device link or background service) before all of them have started.
  services.pages?.hold();
  renderRoot(services.root ?? PlaceholderRoot);
  performance.mark("qorvex:rendered");
  if (!onboarding || onboarding.store.getState().onboardingCompleted) await showFrame();
  await documents.init();
  performance.mark("qorvex:journal");
  initJournalStores(services);
  // Completing the setup writes to the stores of the journal's sources, so it waits for them.
  const previewApp = !isDesktop && new URLSearchParams(window.location.search).has("app");
  if (previewApp && onboarding && !onboarding.store.getState().onboardingCompleted) onboarding.complete();
  flushSync(() => services.pages?.show());
  performance.mark("qorvex:stores");
  const checks = createFirmwareChecks(services);
  wireStoreSubscriptions(services, checks);
  installKeyHandling(services);
  if (isDesktop) bindShellEvents(services, checks);
  wireDeviceGate(services);
  if (!isDesktop) services.previewPairingGuard?.install();

  performance.mark("qorvex:wired");
  await identity;

  performance.mark("qorvex:identity");
  startBackgroundServices(services);
  const { tasks, habits } = services;
  if (tasks) setInterval(() => tasks.refreshDay(), dayRefreshMs);
  if (habits) setInterval(() => habits.maintain(), habitMaintenanceMs);
  checks.onConnection();
  services.notes?.scheduleNoteRestore(1800, settingOn(services, "restoreNoteAfterReconnect"));

  performance.mark("qorvex:services");
  await afterTwoFrames();
  performance.mark("qorvex:ready");
  await call("app_ready").catch(() => undefined);
  // The window is up: what the first screen did not need comes while the page is idle.
  void documents.readLater().then(() => performance.mark("qorvex:documents-later"));
  // The pages drawn out of sight leave megabytes the engine would keep for some seconds more.
  void services.prepareLaterScreens?.().then(() => {
    performance.mark("qorvex:screens-prepared");
    return collectGarbageWhenIdle();
  });
}
