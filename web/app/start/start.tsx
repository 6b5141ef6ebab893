// The main window's start: from an empty page to a running application, then the program
// is told that the front end is ready, which shows the window.
import { StrictMode, type ComponentType } from "react";
import { createRoot } from "react-dom/client";
import { flushSync } from "react-dom";
import { call, isDesktop } from "../../core/bridge";
import { installErrorHooks } from "../../core/diagnostics";
import { documents } from "../../core/documents";
import { pageGarbage } from "../../core/garbage";
import { wireDeviceGate } from "./deviceGate";
import { createFirmwareChecks } from "./firmwareChecks";
import { afterTwoFrames } from "./frames";
import { holdKeyHandling } from "./keys";
import { PlaceholderRoot } from "./PlaceholderRoot";
import type { StartServices } from "../../shared/feature/startServices";
import { bindShellEvents } from "./shellEvents";
import { StorageNotice } from "./StorageNotice";
import { settingOn, wireStoreSubscriptions } from "./subscriptions";

const dayRefreshMs = 30_000;
const habitMaintenanceMs = 60_000;

// The stores that read none of the journal's sources start from the first load, before the
// frame is drawn (the settings first, with which it is drawn). Returns the wait for the texts
// the setup's screen draws in.
function initFirstStores(services: StartServices): Promise<void> {
  services.notes?.init();
  services.device?.init();
  services.firmware?.init();
  const setupTexts = services.onboarding?.init();
  services.guard?.init();
  return Promise.resolve(setupTexts);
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
// long when it matters, would otherwise hold the paint. The setup's screen draws nothing
// before its stores have started, so unless its welcome step is drawn before them, it is shown
// this way once they have. Returns once the frame is drawn and the program asked to show it,
// with the program's answer, which comes once the window is shown.
async function showFrame(): Promise<{ answered: Promise<void> }> {
  await afterTwoFrames();
  performance.mark("qorvex:shown");
  return {
    answered: call("app_frame_drawn").then(
      () => undefined,
      () => undefined,
    ),
  };
}

// Asked for at once, waited for at its step: the answer comes while the page renders.
function askIdentity(services: StartServices): Promise<void> | undefined {
  return services.identity?.current().then(
    () => undefined,
    // the installation works without an identity; pairing and the cloud ask again
    () => undefined,
  );
}

// Runs once per main-window page, with the services the first frame is drawn with and a
// loader of the rest (the features' stores and services, the frame's actions). A step that
// throws ends the sequence; the error hooks report it, and the program shows its window by
// itself a few seconds later unless the frame has already shown it.
//
// On a home whose setup is complete the frame is drawn and shown before the rest's code is
// loaded and compiled, and the rest's stores start after it; so is a new home's, with the
// setup's welcome step in place of the frame. A setup resumed at a later step has the rest
// come first, as its screen draws nothing without its stores. Either way the pages wait for
// the stores, and a shortcut pressed meanwhile is kept until they have started.
export async function start(
  first: StartServices = {},
  loadRest: () => Promise<StartServices> = () => Promise.resolve({}),
): Promise<void> {
  installErrorHooks();
  performance.mark("qorvex:start");
  let services = first;
  let identity = askIdentity(first);
  let journal: Promise<void> | undefined;
  const takeRest = async (askJournal: boolean) => {
    services = { ...first, ...(await loadRest()) };
    // Once the rest has linked the journal into the documents, which then know what it holds.
    if (askJournal) journal = documents.init();
    identity ??= askIdentity(services);
    const setupTexts = initFirstStores(services);
    // Linked once started: the frame never draws a store's state before its document.
    services.linkFrame?.();
    await setupTexts;
  };
  await documents.begin();
  performance.mark("qorvex:documents");
  // Nothing is drawn before the texts of the settings' language are there.
  await first.settings?.init();
  const setupDone = first.setupComplete?.();
  const intro = setupDone === false && (await first.setupIntro?.()) === true;
  const frameFirst = setupDone === true || intro;
  if (!frameFirst) {
    // A failed load is asked for again as the screen is drawn.
    first.preloadSetupScreen?.().catch(() => undefined);
    // The setup's screen is shown only once the stores that read the journal have started:
    // on a new home the journal is asked for as the rest arrives, not after the first render.
    await takeRest(setupDone === false);
  }
  const keys = holdKeyHandling();

  await services.preloadFirstScreen?.();
  performance.mark("qorvex:first-screen");
  // The frame is drawn first, and the journal (megabytes with a year of tasks) read after it;
  // the pages wait for the stores that read it. Nothing acts on the stores (no key, shell
  // event, device link or background service) before all of them have started.
  services.pages?.hold();
  renderRoot(services.root ?? PlaceholderRoot);
  performance.mark("qorvex:rendered");
  const { onboarding } = services;
  const shows = frameFirst || !onboarding || onboarding.store.getState().onboardingCompleted;
  const shown = shows ? await showFrame() : null;
  let firstScreen: Promise<void> | undefined;
  if (frameFirst) {
    // The window, just shown, draws its first frame on the page's thread: the rest's code,
    // compiled there whole, is asked for once it has.
    await shown?.answered;
    await afterTwoFrames();
    // The setup's screen takes the welcome step's place once the stores have started.
    if (intro) first.preloadSetupScreen?.().catch(() => undefined);
    await takeRest(false);
    performance.mark("qorvex:rest");
    firstScreen = services.preloadFirstScreen?.();
  }
  journal ??= documents.init();
  await journal;
  performance.mark("qorvex:journal");
  initJournalStores(services);
  // Completing the setup writes to the stores of the journal's sources, so it waits for them.
  const previewApp = !isDesktop && new URLSearchParams(window.location.search).has("app");
  if (previewApp && services.onboarding && !services.onboarding.store.getState().onboardingCompleted)
    services.onboarding.complete();
  await firstScreen;
  flushSync(() => services.pages?.show());
  performance.mark("qorvex:stores");
  // The setup's screen is drawn now, its stores started: it is shown before the links, the
  // identity and the background services, which draw nothing on it.
  if (!shown) await showFrame();
  const checks = createFirmwareChecks(services);
  wireStoreSubscriptions(services, checks);
  keys.release(services);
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
  // The window is up: what the first screen did not need comes while the page is idle. Both
  // leave megabytes the engine would keep for some seconds more: collected once both are over.
  const garbage = pageGarbage();
  void garbage.during(documents.readLater()).then(() => performance.mark("qorvex:documents-later"));
  const screens = services.prepareLaterScreens?.();
  if (screens) void garbage.during(screens).then(() => performance.mark("qorvex:screens-prepared"));
}
