import { native } from "../../test/desktop";
import { act } from "react";
import { fireEvent, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { failWith, settle } from "../../test/fakeNative";
import { fakeStartServices } from "../../test/fakeStartServices";
import type { KvDocumentClient } from "../../core/documents";
import type { StartServices } from "../../shared/feature/startServices";

// Each case is a fresh page: new modules, an empty root element.
async function freshStart(): Promise<(services?: StartServices) => Promise<void>> {
  vi.resetModules();
  native.closePages();
  return (await import("./start")).start;
}

let consoleError: ReturnType<typeof vi.spyOn>;

// The first load of the start's modules (the icon set among them) is slow on a busy
// machine; later fresh pages reuse what it prepared.
beforeAll(async () => {
  await import("./start");
}, 60_000);

beforeEach(() => {
  vi.useFakeTimers();
  document.body.innerHTML = '<div id="root"></div>';
  document.documentElement.lang = "uz";
  consoleError = vi.spyOn(console, "error").mockImplementation(() => undefined);
  native.answer("kv_load_all", {}).answer("app_frame_drawn", false).answer("app_ready", false).answer("app_set_close_behavior", null);
});

afterEach(() => {
  native.reset();
  consoleError.mockRestore();
});

// Runs the sequence up to its end, the two frames included.
async function run(start: (services?: StartServices) => Promise<void>, services?: StartServices): Promise<void> {
  await act(async () => {
    const done = start(services);
    await vi.advanceTimersByTimeAsync(100);
    await done;
  });
}

const tasksKey = "qorvex.native.tasks.v1";

// Starts the page's first load leaving the task list's own file for later, with a journal
// that answers for it, as the page's entry starts it.
function beginWithServingJournal(documents: KvDocumentClient): void {
  void documents.begin([tasksKey]);
  documents.attachJournal({
    documentKey: "qorvex.native.moments.history.v1",
    isSource: (key) => key === tasksKey,
    sourceText: () => "[]",
    servesSources: () => true,
    beforeSave: () => true,
    beforeRemove: () => true,
  });
}

describe("start", () => {
  it("runs its steps in order, reports ready, and only then fetches the other screens", async () => {
    const start = await freshStart();
    const fake = fakeStartServices({ onboardingCompleted: true, currentStep: "complete" });
    native.answer("app_ready", () => {
      fake.order.push("app_ready");
      return false;
    });
    await run(start, fake.services);
    expect(fake.order).toEqual([
      // asked first, waited for before the background services (below)
      "identity.current",
      "settings.init",
      "notes.init",
      "device.init",
      "firmware.init",
      "onboarding.init",
      "guard.init",
      "pages.hold",
      // once the frame is drawn and the journal read
      "tasks.init",
      "focusTimer.init",
      "habits.init",
      "focusTimer.configure",
      "pages.show",
      "device.startAutoConnection",
      "habitReminders.start",
      "guard.start",
      "support.start",
      "profileSync.start",
      "traySync.start",
      "quickNoteShortcut.apply",
      "autostartSync.sync",
      "notificationRouting.start",
      "wakeWatcher.start",
      "quickNoteBridge.start",
      "notes.scheduleNoteRestore",
      "app_ready",
      "prepareLaterScreens",
    ]);
    expect(native.commands().slice(0, 1)).toEqual(["kv_load_all"]);
    expect(fake.spy("previewPairingGuard.install")).not.toHaveBeenCalled();
    expect(fake.spy("notes.scheduleNoteRestore")).toHaveBeenCalledWith(1800, false);
  });

  it("shows the frame two animation frames after it is drawn, and sends app_ready two animation frames after the sequence", async () => {
    const start = await freshStart();
    let rootAtReady = "";
    native.answer("app_ready", () => {
      rootAtReady = document.getElementById("root")?.textContent ?? "";
      return false;
    });
    let finished = false;
    await act(async () => {
      void start().then(() => (finished = true));
      await settle();
    });
    const shown = () => [native.callsOf("app_frame_drawn").length, native.callsOf("app_ready").length];
    expect(shown()).toEqual([0, 0]);
    await act(() => vi.advanceTimersByTimeAsync(16));
    expect(shown()).toEqual([0, 0]);
    // the frame drawn and shown before the journal is read
    await act(() => vi.advanceTimersByTimeAsync(16));
    expect(shown()).toEqual([1, 0]);
    await act(() => vi.advanceTimersByTimeAsync(16));
    expect(shown()).toEqual([1, 0]);
    await act(() => vi.advanceTimersByTimeAsync(16));
    expect(shown()).toEqual([1, 1]);
    expect(rootAtReady).toBe("Qorvex");
    await act(() => settle());
    expect(finished).toBe(true);
  });

  it("reads the journal's sources' own files only once the window is up", async () => {
    const start = await freshStart();
    const { documents } = await import("../../core/documents");
    beginWithServingJournal(documents);
    await run(start);
    const loads = native.calls.filter(({ command }) => command === "kv_load_all" || command === "app_ready");
    expect(loads).toEqual([
      { command: "kv_load_all", args: { except: [tasksKey] } },
      { command: "app_ready", args: {} },
      { command: "kv_load_all", args: { only: [tasksKey], known: { [tasksKey]: expect.stringMatching(/^[0-9a-f]{64}$/) } } },
    ]);
  });

  // The window is shown with the frame while the journal is read: asked for before the frame
  // is painted, its answer (megabytes with a year of tasks) would hold that paint. Onboarding
  // draws nothing before the stores have started, so it is shown once they have, before the
  // links and the device's connection, and not only when ready; its journal is asked for as
  // the rest arrives, before the first render, as nothing is shown until it is read.
  it.each([
    ["the frame", true, ["pages.hold", "app_frame_drawn", "kv_load_all journal", "tasks.init", "pages.show", "device.startAutoConnection", "app_ready"]],
    ["onboarding", false, ["kv_load_all journal", "pages.hold", "tasks.init", "pages.show", "app_frame_drawn", "device.stopAutoConnection", "app_ready"]],
  ])("shows %s as it says, and starts the stores of its sources only once the journal is read", async (_case, completed, steps) => {
    const start = await freshStart();
    const { documents } = await import("../../core/documents");
    const journalKey = "qorvex.native.moments.history.v1";
    void documents.begin([tasksKey], [journalKey]);
    const fake = fakeStartServices({ onboardingCompleted: completed, currentStep: completed ? "complete" : "welcome" });
    let answerJournal: (texts: Record<string, string>) => void = () => undefined;
    native.answer("kv_load_all", (args: { only?: string[] }) => {
      if (!args.only?.includes(journalKey)) return {};
      fake.order.push("kv_load_all journal");
      return new Promise((resolve) => (answerJournal = resolve));
    });
    for (const command of ["app_frame_drawn", "app_ready"]) {
      native.answer(command, () => {
        fake.order.push(command);
        return false;
      });
    }
    let finished = false;
    await act(async () => {
      void start({ ...fake.services, setupComplete: () => completed }).then(() => (finished = true));
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(document.getElementById("root")?.textContent).toBe("Qorvex");
    expect(fake.order).toContain("kv_load_all journal");
    expect(fake.order).not.toContain("tasks.init");
    expect(fake.order).not.toContain("device.startAutoConnection");
    expect(native.callsOf("app_frame_drawn")).toHaveLength(completed ? 1 : 0);
    expect(native.callsOf("app_ready")).toEqual([]);
    await act(async () => {
      answerJournal({ [journalKey]: "{}" });
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(finished).toBe(true);
    const seen = ["pages.hold", "app_frame_drawn", "kv_load_all journal", "tasks.init", "pages.show", "device.startAutoConnection", "device.stopAutoConnection", "app_ready"];
    expect(fake.order.filter((step) => seen.includes(step))).toEqual(steps);
    expect(native.callsOf("kv_load_all")[0]).toEqual({ except: [tasksKey, journalKey] });
  });

  // On a set-up home the frame is drawn and shown with the first services alone; the rest's
  // code is asked for after it, and a shortcut pressed while it loads is not lost.
  it("on a set-up home shows the frame before the rest is loaded, and runs a shortcut pressed meanwhile once the stores have started", async () => {
    vi.resetModules();
    native.closePages();
    const { start } = await import("./start");
    const fake = fakeStartServices({ onboardingCompleted: true, currentStep: "complete" });
    const { settings, pages, ...rest } = fake.services;
    let giveRest: () => void = () => undefined;
    const loadRest = () => {
      fake.order.push("rest asked");
      return new Promise<StartServices>((resolve) => (giveRest = () => resolve(rest)));
    };
    native.answer("app_frame_drawn", () => {
      fake.order.push("app_frame_drawn");
      return false;
    });
    let finished = false;
    await act(async () => {
      void start({ settings, pages, setupComplete: () => true }, loadRest).then(() => (finished = true));
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(document.getElementById("root")?.textContent).toBe("Qorvex");
    expect(fake.order).toEqual(["settings.init", "pages.hold", "app_frame_drawn", "rest asked"]);
    fireEvent.keyDown(window, { key: "n", ctrlKey: true });
    await act(async () => {
      giveRest();
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(finished).toBe(true);
    const seen = ["rest asked", "notes.init", "onboarding.init", "tasks.init", "pages.show", "shellActions.newTask"];
    expect(fake.order.filter((step) => seen.includes(step))).toEqual(seen);
    expect(fake.spy("settings.init")).toHaveBeenCalledTimes(1);
    expect(native.callsOf("app_ready")).toHaveLength(1);
  });

  // A new home draws the setup's screen as soon as the rest has run: its code is asked for
  // beside the rest's, not once the rest has arrived. A set-up home never asks for it.
  it.each([
    ["a new home", false, ["setup screen asked", "rest asked"]],
    ["a set-up home", true, ["rest asked"]],
  ])("asks for the setup screen's code beside the rest's on %s", async (_home, setUp, asked) => {
    vi.resetModules();
    native.closePages();
    const { start } = await import("./start");
    const fake = fakeStartServices({ onboardingCompleted: setUp, currentStep: setUp ? "complete" : "welcome" });
    const { settings, pages, ...rest } = fake.services;
    let giveRest: () => void = () => undefined;
    const loadRest = () => {
      fake.order.push("rest asked");
      return new Promise<StartServices>((resolve) => (giveRest = () => resolve(rest)));
    };
    const preloadSetupScreen = () => {
      fake.order.push("setup screen asked");
      return Promise.resolve();
    };
    let finished = false;
    await act(async () => {
      void start({ settings, pages, setupComplete: () => setUp, preloadSetupScreen }, loadRest).then(() => (finished = true));
      await vi.advanceTimersByTimeAsync(500);
    });
    await act(async () => {
      giveRest();
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(finished).toBe(true);
    expect(fake.order.filter((step) => step.endsWith(" asked"))).toEqual(asked);
  });

  // A new home whose setup has not begun draws the setup's welcome step from the first frame's
  // code and is shown before the rest's code is asked for, as a set-up home's frame is. When
  // the step cannot be drawn so, the rest comes first and the setup's screen is shown once
  // its stores have started.
  it.each([
    [
      "drawn before the rest",
      true,
      ["welcome step", "pages.hold", "app_frame_drawn", "setup screen asked", "rest asked", "onboarding.init", "tasks.init", "pages.show"],
    ],
    [
      "not drawable",
      false,
      ["welcome step", "setup screen asked", "rest asked", "onboarding.init", "pages.hold", "tasks.init", "pages.show", "app_frame_drawn"],
    ],
  ])("on a new home whose welcome step is %s, shows it in that order", async (_case, drawable, steps) => {
    vi.resetModules();
    native.closePages();
    const { start } = await import("./start");
    const fake = fakeStartServices({ onboardingCompleted: false, currentStep: "welcome" });
    const { settings, pages, ...rest } = fake.services;
    const loadRest = () => {
      fake.order.push("rest asked");
      return Promise.resolve(rest);
    };
    const setupIntro = () => {
      fake.order.push("welcome step");
      return Promise.resolve(drawable);
    };
    const preloadSetupScreen = () => {
      fake.order.push("setup screen asked");
      return Promise.resolve();
    };
    native.answer("app_frame_drawn", () => {
      fake.order.push("app_frame_drawn");
      return false;
    });
    await act(async () => {
      const done = start({ settings, pages, setupComplete: () => false, setupIntro, preloadSetupScreen }, loadRest);
      await vi.advanceTimersByTimeAsync(500);
      await done;
    });
    const seen = [...steps, "device.stopAutoConnection"];
    expect(fake.order.filter((step) => seen.includes(step))).toEqual(seen);
    expect(native.callsOf("app_frame_drawn")).toHaveLength(1);
    expect(native.callsOf("app_ready")).toHaveLength(1);
  });

  it("shows the storage notice when the late read of the sources' own files fails after the window is up", async () => {
    const start = await freshStart();
    const { documents } = await import("../../core/documents");
    native.answerOnce("kv_load_all", {});
    native.answer("kv_load_all", failWith("STORE_UNAVAILABLE: gone"));
    beginWithServingJournal(documents);
    await run(start);
    expect(screen.queryByRole("alert")).toBeNull();
    await act(async () => {
      await vi.advanceTimersByTimeAsync(2000);
    });
    expect(documents.readOnly).toBe(true);
    expect(screen.getByRole("alert").textContent).toContain("O'zgarishlar saqlanmaydi");
  });

  it("runs without any feature: the placeholder root, then ready", async () => {
    const start = await freshStart();
    await run(start);
    expect(document.querySelector(".placeholder-root")).not.toBeNull();
    const commands = native.commands().filter((command) => command !== "event:listen");
    expect(commands).toEqual(["kv_load_all", "app_frame_drawn", "app_ready"]);
  });

  it("renders the root component it is given", async () => {
    const start = await freshStart();
    await run(start, { root: () => <p>the frame</p> });
    expect(screen.getByText("the frame")).toBeTruthy();
    expect(document.querySelector(".placeholder-root")).toBeNull();
  });

  it("starts the background services and reports ready only once the identity has answered", async () => {
    const start = await freshStart();
    const fake = fakeStartServices({ onboardingCompleted: true, currentStep: "complete" });
    let answer: (value: { id: string }) => void = () => undefined;
    fake.services.identity = { current: () => new Promise((resolve) => (answer = resolve)) };
    let finished = false;
    await act(async () => {
      void start(fake.services).then(() => (finished = true));
      await vi.advanceTimersByTimeAsync(500);
    });
    expect(fake.spy("guard.start")).toHaveBeenCalled();
    expect(fake.spy("support.start")).not.toHaveBeenCalled();
    expect(native.callsOf("app_ready")).toEqual([]);
    await act(async () => {
      answer({ id: "installation-1" });
      await vi.advanceTimersByTimeAsync(100);
    });
    expect(fake.spy("support.start")).toHaveBeenCalled();
    expect(native.callsOf("app_ready")).toHaveLength(1);
    expect(finished).toBe(true);
  });

  it("goes on without an identity when the identity fails", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    fake.services.identity = { current: () => Promise.reject("CREDENTIAL_MISSING") };
    await run(start, fake.services);
    expect(fake.spy("support.start")).toHaveBeenCalled();
    expect(native.callsOf("app_ready")).toHaveLength(1);
  });

  it("ends at a step that throws, without reporting ready", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    fake.services.notes!.init = () => {
      throw new Error("notes broke");
    };
    let failure: unknown = null;
    await act(async () => {
      const done = start(fake.services).catch((e: unknown) => (failure = e));
      await vi.advanceTimersByTimeAsync(100);
      await done;
    });
    expect(failure).toEqual(new Error("notes broke"));
    expect(fake.spy("device.init")).not.toHaveBeenCalled();
    expect(native.callsOf("app_ready")).toEqual([]);
    expect(document.getElementById("root")?.childElementCount).toBe(0);
  });

  it("starts the day refresh and habit maintenance intervals", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    await vi.advanceTimersByTimeAsync(120_000);
    expect(fake.spy("tasks.refreshDay")).toHaveBeenCalledTimes(4);
    expect(fake.spy("habits.maintain")).toHaveBeenCalledTimes(2);
  });
});

describe("device gating", () => {
  it("connects during the device steps, and starts the guard and reminders only once onboarding is complete", async () => {
    const start = await freshStart();
    const fake = fakeStartServices({ currentStep: "connectDevice" });
    await run(start, fake.services);
    expect(fake.spy("device.startAutoConnection")).toHaveBeenCalledTimes(1);
    expect(fake.spy("guard.start")).not.toHaveBeenCalled();
    expect(fake.spy("habitReminders.start")).not.toHaveBeenCalled();
    fake.spy("guard.stop").mockClear();

    fake.stores.onboarding.setState({ onboardingCompleted: true, currentStep: "complete" });
    expect(fake.spy("guard.start")).toHaveBeenCalledTimes(1);
    expect(fake.spy("habitReminders.start")).toHaveBeenCalledTimes(1);

    // Onboarding restarted: the connection and the guard stop, the reminders go on.
    fake.stores.onboarding.setState({ onboardingCompleted: false, currentStep: "welcome" });
    expect(fake.spy("device.stopAutoConnection")).toHaveBeenCalledTimes(1);
    expect(fake.spy("guard.stop")).toHaveBeenCalledTimes(1);
    expect(fake.spy("habitReminders.stop")).not.toHaveBeenCalled();
  });

  it.each([
    ["welcome", false],
    ["userName", false],
    ["language", false],
    ["connectDevice", true],
    ["testDevice", true],
    ["habits", true],
    ["complete", true],
  ])("at the step %s auto-connection runs: %s", async (step, connects) => {
    const start = await freshStart();
    const fake = fakeStartServices({ currentStep: step });
    await run(start, fake.services);
    expect(fake.spy("device.startAutoConnection").mock.calls.length > 0).toBe(connects);
    expect(fake.spy("device.stopAutoConnection").mock.calls.length > 0).toBe(!connects);
  });
});

describe("store subscriptions", () => {
  it("follows the device link: firmware, one silent check 650 ms after each connection, note restores", async () => {
    const start = await freshStart();
    const fake = fakeStartServices({ onboardingCompleted: true, currentStep: "complete" });
    fake.stores.settings.setState({ restoreNoteAfterReconnect: true });
    await run(start, fake.services);
    const restore = fake.spy("notes.scheduleNoteRestore");
    const check = fake.spy("firmware.checkForUpdate");
    restore.mockClear();
    const link = (connectionState: string) => fake.stores.device.setState({ snapshot: { connectionState } });

    link("connected");
    expect(fake.spy("firmware.deviceConnectionChanged")).toHaveBeenLastCalledWith(true);
    expect(restore).toHaveBeenLastCalledWith(2000, true);
    await vi.advanceTimersByTimeAsync(649);
    expect(check).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(check).toHaveBeenCalledWith(true);

    link("disconnected");
    expect(fake.spy("firmware.deviceConnectionChanged")).toHaveBeenLastCalledWith(false);
    expect(fake.spy("notes.cancelNoteRestore")).toHaveBeenCalledTimes(1);
    expect(fake.spy("notes.resetRestoreGate")).toHaveBeenCalledTimes(1);

    link("connected");
    link("disconnected");
    link("connected");
    await vi.advanceTimersByTimeAsync(5000);
    // one for the first connection, none for the one that ended early, one for the last
    expect(check).toHaveBeenCalledTimes(2);
  });

  it("restores the note after updates, protocol changes, note changes and focus sessions", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    fake.stores.settings.setState({ restorePinnedNoteAfterFocus: true });
    fake.stores.device.setState({ firmwareUpdateSuspended: true });
    await run(start, fake.services);
    const restore = fake.spy("notes.scheduleNoteRestore");
    restore.mockClear();

    fake.stores.device.setState({ firmwareUpdateSuspended: false });
    fake.stores.firmware.setState({ state: { stage: "upToDate", deviceInfo: { protocolVersion: 11 } } });
    fake.stores.firmware.setState({ state: { stage: "upToDate", deviceInfo: { protocolVersion: 11 } } });
    fake.stores.notes.setState({ notes: [{ id: "n1" }] });
    fake.stores.focus.setState({ phase: "running", activeSession: { kind: "focus" } });
    fake.stores.focus.setState({ phase: "completed" });
    fake.stores.focus.setState({ phase: "running", activeSession: { kind: "shortBreak" } });
    fake.stores.focus.setState({ phase: "idle", activeSession: null });
    expect(restore.mock.calls).toEqual([
      [1000, false],
      [2000, false],
      [600, false],
      [3200, true],
      [3200, true],
    ]);
    expect(fake.spy("navigator.celebrate")).toHaveBeenCalledTimes(1);
  });

  it("announces a firmware update when the stage becomes updateAvailable", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    const available = { stage: "updateAvailable", manifest: { firmwareVersion: "2.4.0" } };
    fake.stores.firmware.setState({ state: available });
    fake.stores.firmware.setState({ state: { ...available }, lastFirmwareCheckAt: 1 });
    expect(fake.spy("notifier.firmwareAvailable").mock.calls).toEqual([["2.4.0"]]);
  });
});

describe("shell events inside the program", () => {
  it("keeps the close behaviour in step with the setting", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    fake.stores.settings.setState({ keepInTray: true });
    fake.stores.settings.setState({ restoreNoteAfterReconnect: true });
    await settle();
    expect(native.callsOf("app_set_close_behavior")).toEqual([{ keepInTray: false }, { keepInTray: true }]);
  });

  it("shows the tray hint on hide-to-tray only while keep-in-tray is on", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    await settle();
    native.emit("app://hidden-to-tray");
    expect(fake.spy("notifier.trayHint")).not.toHaveBeenCalled();
    fake.stores.settings.setState({ keepInTray: true });
    native.emit("app://hidden-to-tray");
    expect(fake.spy("notifier.trayHint")).toHaveBeenCalledTimes(1);
  });

  it("stops the loops and finishes the quit on a quit request, in order", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    await settle();
    fake.order.length = 0;
    native.emit("app://quit-requested");
    await settle();
    expect(native.callsOf("diagnostics_append")).toEqual([{ line: "app.quit" }]);
    expect(fake.order).toEqual([
      "habitReminders.stop",
      "guard.stop",
      "device.stopAutoConnection",
      "heartbeat.stop",
      "profileSync.stop",
      "shellActions.finishQuit",
    ]);
  });

  it("checks the firmware on window focus when the last check is 15 minutes old", async () => {
    const start = await freshStart();
    const fake = fakeStartServices();
    await run(start, fake.services);
    const check = fake.spy("firmware.checkForUpdate");
    fake.stores.device.setState({ snapshot: { connectionState: "connected" } });
    await vi.advanceTimersByTimeAsync(1000);
    check.mockClear();

    fake.stores.firmware.setState({ lastFirmwareCheckAt: Date.now() - 14 * 60_000 });
    window.dispatchEvent(new Event("focus"));
    expect(check).not.toHaveBeenCalled();
    fake.stores.firmware.setState({ lastFirmwareCheckAt: Date.now() - 15 * 60_000 });
    window.dispatchEvent(new Event("focus"));
    expect(check).toHaveBeenCalledWith(true);
    check.mockClear();
    fake.stores.firmware.setState({ state: { stage: "updating" } });
    window.dispatchEvent(new Event("focus"));
    expect(check).not.toHaveBeenCalled();
  });
});

describe("the storage notice", () => {
  async function startReadOnly(): Promise<void> {
    native.answer("kv_load_all", failWith("STORE_UNAVAILABLE: gone"));
    const start = await freshStart();
    await act(async () => {
      const done = start();
      await vi.advanceTimersByTimeAsync(2000);
      await done;
    });
  }

  it("tells the person that changes will not be saved, until dismissed", async () => {
    await startReadOnly();
    const notice = screen.getByRole("alert");
    expect(notice.textContent).toContain("O'zgarishlar saqlanmaydi");
    expect(native.callsOf("app_ready")).toHaveLength(1);
    fireEvent.click(screen.getByRole("button", { name: "Yopish" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["en", "Changes will not be saved", "Dismiss"],
    ["ru", "Изменения не будут сохранены", "Закрыть"],
    ["en-GB", "Changes will not be saved", "Dismiss"],
    ["de", "O'zgarishlar saqlanmaydi", "Yopish"],
  ])("speaks the document's language %s", async (lang, title, dismiss) => {
    await startReadOnly();
    await act(async () => {
      document.documentElement.lang = lang;
      await settle();
    });
    expect(screen.getByRole("alert").textContent).toContain(title);
    expect(screen.getByRole("button", { name: dismiss })).toBeTruthy();
  });

  it("stays away when the documents loaded", async () => {
    const start = await freshStart();
    await run(start);
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
