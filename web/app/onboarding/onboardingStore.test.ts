import { describe, expect, it, vi } from "vitest";
import { waitFor } from "../../test/patience";
import { createStore } from "../../shared/kit/store";
import { DeviceCommands } from "../../device/deviceCommands";
import { initialDeviceState, isPracticePort, PRACTICE_PORT, type DeviceState } from "../../device/deviceStore";
import type { FirmwareInfo } from "../../device/deviceInfo";
import { createHabitStore } from "../../productivity/habits/habitStore";
import type { Language } from "../../shared/texts/language";
import type { TextLoading } from "../../shared/texts/textTable";
import { slowTexts } from "../../test/slowTexts";
import { canProceed, createOnboardingStore, type OnboardingCloud } from "./onboardingStore";
import { ONBOARDING_DOCUMENT, readOnboardingState, type OnboardingStep } from "./onboardingState";

const NOW = Date.UTC(2026, 2, 10, 9);

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((yes) => (resolve = yes));
  return { promise, resolve };
}

function memoryDocuments(stored: Record<string, unknown> = {}) {
  const values = new Map(Object.entries(stored));
  return {
    values,
    load: <T,>(key: string, fallback: () => T, validate: (value: unknown) => T = (value) => value as T) =>
      values.has(key) ? validate(values.get(key)) : fallback(),
    save: vi.fn((key: string, value: unknown) => void values.set(key, structuredClone(value))),
  };
}

function info(deviceId: string | null): FirmwareInfo {
  return { deviceId, firmwareVersion: "2.4.0", protocolVersion: 7 } as FirmwareInfo;
}

function harness({
  stored = {} as Record<string, unknown>,
  cloud = null as OnboardingCloud | null,
  language = "en" as Language,
  texts = undefined as TextLoading | undefined,
} = {}) {
  const documents = memoryDocuments(stored);
  const habits = createHabitStore({ documents, now: () => NOW });
  habits.init(NOW);
  const settingsState = createStore(() => ({ language, userName: "" }));
  const settings = {
    getState: settingsState.getState,
    setLanguage: vi.fn((next: Language) => settingsState.setState({ language: next })),
    setUserName: vi.fn(),
    translate: (key: string) => `[${key}]`,
  };
  const deviceStore = createStore<DeviceState>(() => initialDeviceState(NOW));
  const device = {
    store: deviceStore,
    refreshPorts: vi.fn(async () => undefined),
    setSelectedPort: vi.fn(),
    connectSelectedPortAndWait: vi.fn(async () => true),
    disconnect: vi.fn(async () => undefined),
    requestFirmwareInfo: vi.fn(async () => info("QX-0042")),
    requestPairingProof: vi.fn(async () => "proof"),
    sendAsync: vi.fn(async () => true),
  };
  const onboarding = createOnboardingStore({
    documents,
    settings,
    habits,
    device: device as never,
    cloud: () => cloud,
    isPracticePort,
    now: () => NOW,
    sleep: async () => undefined,
    texts,
  });
  const started = onboarding.init();
  const connect = () =>
    deviceStore.setState((state) => ({ snapshot: { ...state.snapshot, connectionState: "connected", portPath: "/dev/ttyACM0" } }));
  const atStep = (step: OnboardingStep) =>
    onboarding.setState((state) => ({ state: { ...state.state, currentStep: step } }));
  const step = () => onboarding.getState().state.currentStep;
  const storedDocument = () => documents.values.get(ONBOARDING_DOCUMENT) as Record<string, unknown> | undefined;
  return { onboarding, habits, settings, device, documents, connect, atStep, step, storedDocument, started };
}

describe("reading the onboarding document", () => {
  it.each<[string, unknown, Record<string, unknown>]>([
    ["nothing stored", undefined, { currentStep: "welcome", selectedLanguage: "ru", onboardingCompleted: false }],
    ["not an object", [1, 2], { currentStep: "welcome", selectedLanguage: "ru" }],
    ["an unknown step", { currentStep: "pairing" }, { currentStep: "welcome" }],
    ["an unknown language", { selectedLanguage: "de", currentStep: "habits" }, { selectedLanguage: "ru", currentStep: "habits" }],
    ["members of the wrong type", { onboardingCompleted: "yes", fullName: 7, completedAt: "soon" }, { onboardingCompleted: false, fullName: null, completedAt: null }],
    ["members it does not know", { futureFlag: 3, currentStep: "testDevice" }, { futureFlag: 3, currentStep: "testDevice" }],
  ])("%s", (_case, stored, expected) => {
    expect(readOnboardingState(stored, "ru", NOW)).toMatchObject(expected);
  });
});

describe("the name step", () => {
  const long = "a".repeat(120);
  it.each<[string, string, string | null]>([
    ["120 code points", long, long],
    ["121 code points", `${long}b`, null],
    ["blanks around it, not counted", `  ${long}  `, long],
    ["a line feed", "Ann\nLee", null],
    ["a zero-width joiner", "Ann\u200dLee", null],
    ["only blanks", "   ", null],
    ["letters outside ASCII", "Дилноза Каримова", "Дилноза Каримова"],
  ])("%s", async (_case, input, accepted) => {
    const h = harness();
    h.atStep("userName");
    h.onboarding.setFullNameInput(input);
    await h.onboarding.goNext();
    if (accepted === null) {
      expect(h.step()).toBe("userName");
      expect(h.onboarding.getState().errorMessage).toBe("[onb.err.name]");
    } else {
      expect(h.step()).toBe("language");
      expect(h.storedDocument()).toMatchObject({ fullName: accepted, currentStep: "language" });
      expect(h.settings.setUserName).toHaveBeenCalledWith(accepted);
    }
  });

  it("stays when the installation id cannot be read, without a message", async () => {
    const cloud = { existingID: () => Promise.reject(new Error("vault locked")) } as unknown as OnboardingCloud;
    const h = harness({ cloud });
    h.atStep("userName");
    h.onboarding.setFullNameInput("Ann Lee");
    await h.onboarding.goNext();
    expect(h.step()).toBe("userName");
    expect(h.onboarding.getState().errorMessage).toBeNull();
  });
});

describe("moving between steps", () => {
  it("refuses the device steps until a device is confirmed or skipped, and skipping passes both", async () => {
    const h = harness();
    h.atStep("connectDevice");
    await h.onboarding.goNext();
    expect([h.step(), h.onboarding.getState().errorMessage]).toEqual(["connectDevice", "[onb.err.connect]"]);
    h.onboarding.skipDeviceConnection();
    await h.onboarding.goNext();
    await h.onboarding.goNext();
    expect(h.step()).toBe("habits");
    expect(h.storedDocument()).toMatchObject({ skippedDeviceConnection: true, connectedDeviceId: null });
  });

  it.each<[OnboardingStep, boolean, OnboardingStep]>([
    ["userName", false, "welcome"],
    ["welcome", false, "welcome"],
    ["testDevice", true, "testDevice"],
  ])("back from %s (scanning %s) gives %s", (from, scanning, to) => {
    const h = harness();
    h.atStep(from);
    h.onboarding.setState({ isLoading: scanning });
    h.onboarding.goBack();
    expect(h.step()).toBe(to);
  });

  it("refuses a sleep schedule that starts when it ends", async () => {
    const h = harness();
    h.atStep("habits");
    h.onboarding.setSleepDraft({ enabled: true, sleepMinute: 600, wakeMinute: 600, updatedAt: NOW });
    expect(canProceed(h.onboarding.getState())).toBe(false);
    await h.onboarding.goNext();
    expect([h.step(), h.onboarding.getState().errorMessage]).toEqual(["habits", "[habit.sleepInvalid]"]);
  });
});

describe("confirming the device", () => {
  // Pairing is optional: a refused code or an unreachable cloud must not hold the setup up.
  it("with a pending claim and no credential, a failed pairing tells why and confirms the device unpaired", async () => {
    const claimDevice = vi.fn(() => Promise.reject(new Error("claim expired")));
    const cloud: OnboardingCloud = {
      existingID: async () => "inst-1",
      pendingClaimCode: async () => "ABCD-1234",
      saveClaimCode: async () => undefined,
      credentialFor: async () => null,
      claimDevice,
      errorText: (error) => `cloud: ${(error as Error).message}`,
      clearPairing: async () => undefined,
      saveProfile: () => undefined,
    };
    const h = harness({ cloud });
    h.atStep("connectDevice");
    h.connect();
    expect(await h.onboarding.refreshConnectedInfo()).toBe(true);
    expect(claimDevice).toHaveBeenCalledWith(expect.objectContaining({ deviceId: "QX-0042", claimCode: "ABCD-1234" }));
    expect(h.onboarding.getState().errorMessage).toBe("cloud: claim expired");
    expect(h.onboarding.getState().state.connectedDeviceId).toBe("QX-0042");
    expect(canProceed(h.onboarding.getState())).toBe(true);
    await h.onboarding.goNext();
    expect([h.step(), h.onboarding.getState().errorMessage]).toEqual(["testDevice", null]);
  });

  it.each<[string, () => Promise<FirmwareInfo>, boolean, string | null]>([
    ["a device with an id", async () => info("QX-0042"), true, null],
    ["a device without an id", async () => info(null), false, "[onb.err.noId]"],
    ["a device that does not answer", () => Promise.reject(new Error("timeout")), false, "[onb.err.idRead]"],
  ])("%s", async (_case, answer, confirmed, message) => {
    const h = harness();
    h.connect();
    h.device.requestFirmwareInfo.mockImplementation(answer);
    expect(await h.onboarding.refreshConnectedInfo()).toBe(confirmed);
    expect(h.onboarding.getState().errorMessage).toBe(message);
    expect(h.onboarding.getState().state.connectedDeviceId).toBe(confirmed ? "QX-0042" : null);
  });

  it("shares one run between callers while it is in progress", async () => {
    const h = harness();
    h.connect();
    const answer = deferred<FirmwareInfo>();
    h.device.requestFirmwareInfo.mockImplementation(() => answer.promise);
    const first = h.onboarding.refreshConnectedInfo();
    const second = h.onboarding.refreshConnectedInfo();
    answer.resolve(info("QX-0042"));
    expect(await Promise.all([first, second])).toEqual([true, true]);
    expect(h.device.requestFirmwareInfo).toHaveBeenCalledTimes(1);
  });

  it("a scan connects the first known port that is listed and confirms it", async () => {
    const h = harness();
    h.device.refreshPorts.mockImplementation(async () => {
      h.device.store.setState({
        ports: [
          { path: "/dev/ttyS0", label: "Serial", known: false, score: 0 },
          { path: "/dev/ttyACM1", label: "Qorvex", known: true, score: 9 },
        ],
      });
    });
    h.device.connectSelectedPortAndWait.mockImplementation(async () => {
      h.connect();
      return true;
    });
    await h.onboarding.scanAndConnect();
    expect(h.device.setSelectedPort).toHaveBeenCalledWith("/dev/ttyACM1");
    expect(h.onboarding.getState()).toMatchObject({ isLoading: false, state: { connectedDeviceId: "QX-0042" } });
  });

  it.each([
    ["a known port", [{ path: "/dev/ttyACM1", label: "Qorvex", known: true, score: 9 }], "/dev/ttyACM1"],
    ["no known port", [{ path: "/dev/ttyS0", label: "Serial", known: false, score: 0 }], PRACTICE_PORT.path],
  ])("with %s listed, a scan picks it before the practice port", async (_name, listed, picked) => {
    const h = harness();
    h.device.refreshPorts.mockImplementation(async () => {
      h.device.store.setState({ ports: [{ ...PRACTICE_PORT }, ...listed] });
    });
    await h.onboarding.scanAndConnect();
    expect(h.device.setSelectedPort).toHaveBeenCalledWith(picked);
  });
});

// The cloud as the connect step sees it, with the claim code kept as the vault keeps it.
function claimCloud() {
  let code: string | null = null;
  let credential: string | null = null;
  const claimDevice = vi.fn(async (request: { claimCode: string }) => {
    expect(request.claimCode).toBe(code);
    credential = "credential";
  });
  const cloud: OnboardingCloud = {
    existingID: async () => "inst-1",
    pendingClaimCode: async () => code,
    saveClaimCode: vi.fn(async (typed: string, _deviceId: string) => void (code = typed)),
    credentialFor: async () => credential,
    claimDevice,
    errorText: (error, fallback) => (error instanceof Error ? `cloud: ${error.message}` : `[${fallback}]`),
    clearPairing: async () => undefined,
    saveProfile: () => undefined,
  };
  return { cloud, claimDevice, code: () => code };
}

describe("a claim code typed on the connect step", () => {
  it.each([" ", "--", " - . / "])("refuses %j on the spot: nothing is stored or sent", async (typed) => {
    const { cloud, claimDevice } = claimCloud();
    const h = harness({ cloud });
    h.atStep("connectDevice");
    h.connect();
    expect(await h.onboarding.pairWithClaimCode(typed)).toBe(false);
    expect(h.onboarding.getState().errorMessage).toBe("[onb.claim.invalid]");
    expect(cloud.saveClaimCode).not.toHaveBeenCalled();
    expect(claimDevice).not.toHaveBeenCalled();
    expect(h.step()).toBe("connectDevice");
  });

  it("stores the code as typed without its blanks, pairs the device with it and moves on", async () => {
    const { cloud, claimDevice, code } = claimCloud();
    const h = harness({ cloud });
    h.atStep("connectDevice");
    h.connect();
    expect(await h.onboarding.pairWithClaimCode("  qx-test code ")).toBe(true);
    expect(code()).toBe("qx-test code");
    expect(cloud.saveClaimCode).toHaveBeenCalledWith("qx-test code", "QX-0042");
    expect(claimDevice).toHaveBeenCalledWith(expect.objectContaining({ deviceId: "QX-0042", claimCode: "qx-test code" }));
    expect(h.onboarding.getState()).toMatchObject({ isLoading: false, errorMessage: null, state: { connectedDeviceId: "QX-0042" } });
    expect(h.step()).toBe("testDevice");
  });

  it("is busy while the pairing runs; a failure stays on the step with the cloud's text, which Next leaves", async () => {
    const { cloud, claimDevice } = claimCloud();
    const answer = deferred<void>();
    claimDevice.mockImplementation(() => answer.promise.then(() => Promise.reject(new Error("CLAIM_CODE_INVALID"))));
    const h = harness({ cloud });
    h.atStep("connectDevice");
    h.connect();
    const pairing = h.onboarding.pairWithClaimCode("QX-WRONG");
    await waitFor(() => expect(claimDevice).toHaveBeenCalled());
    expect(h.onboarding.getState().isLoading).toBe(true);
    expect(await h.onboarding.pairWithClaimCode("QX-OTHER")).toBe(false);
    answer.resolve();
    expect(await pairing).toBe(false);
    expect(h.onboarding.getState()).toMatchObject({
      isLoading: false,
      errorMessage: "cloud: CLAIM_CODE_INVALID",
      state: { connectedDeviceId: "QX-0042", currentStep: "connectDevice" },
    });
    expect(claimDevice).toHaveBeenCalledTimes(1);
    expect(canProceed(h.onboarding.getState())).toBe(true);
    await h.onboarding.goNext();
    expect(h.step()).toBe("testDevice");
  });

  it("a code the vault cannot store gives the pairing's text and pairs nothing", async () => {
    const { cloud, claimDevice } = claimCloud();
    cloud.saveClaimCode = () => Promise.reject("SECRET_WRITE_FAILED");
    const h = harness({ cloud });
    h.atStep("connectDevice");
    h.connect();
    expect(await h.onboarding.pairWithClaimCode("QX-TEST-CODE")).toBe(false);
    expect(h.onboarding.getState()).toMatchObject({
      isLoading: false,
      errorMessage: "[onb.err.pairing]",
      state: { connectedDeviceId: "QX-0042", currentStep: "connectDevice" },
    });
    expect(claimDevice).not.toHaveBeenCalled();
  });
});

describe("device test lines", () => {
  it("two tests started one after the other: only the second one's result counts", async () => {
    const h = harness();
    h.connect();
    const first = deferred<boolean>();
    const second = deferred<boolean>();
    h.device.sendAsync.mockImplementationOnce(() => first.promise).mockImplementationOnce(() => second.promise);
    const idle = h.onboarding.sendTest(DeviceCommands.previewIdle);
    const water = h.onboarding.sendTest(DeviceCommands.previewDrinkWater);
    expect(h.onboarding.getState().activeTestCommand).toBe("QORVEX:PREVIEW:DRINK_WATER");
    second.resolve(false);
    await water;
    first.resolve(true);
    await idle;
    expect(h.onboarding.getState()).toMatchObject({
      activeTestCommand: null,
      deviceTestCompleted: false,
      errorMessage: "[onb.commandFailed]",
    });
  });

  it.each<[string, boolean, boolean, string]>([
    ["sent", true, true, "[onb.displayUpdated]"],
    ["not sent", false, false, "[onb.commandFailed]"],
  ])("a line that was %s", async (_case, sent, completed, message) => {
    const h = harness();
    h.connect();
    h.device.sendAsync.mockResolvedValue(sent);
    await h.onboarding.sendTest(DeviceCommands.previewMilestone(3));
    expect(h.device.sendAsync).toHaveBeenCalledWith(expect.objectContaining({ raw: "QORVEX:PREVIEW:MILESTONE:3" }));
    expect(h.onboarding.getState()).toMatchObject({ deviceTestCompleted: completed, errorMessage: message });
  });

  it("without a device nothing is sent", async () => {
    const h = harness();
    await h.onboarding.sendTest(DeviceCommands.previewIdle);
    expect(h.device.sendAsync).not.toHaveBeenCalled();
    expect(h.onboarding.getState().errorMessage).toBe("[onb.err.offline]");
  });
});

describe("finishing", () => {
  it("writes the choices and marks the setup complete", async () => {
    const h = harness();
    h.onboarding.setFullNameInput("  Ann Lee ");
    await h.onboarding.updateLanguage("ru");
    h.onboarding.complete();
    expect(h.storedDocument()).toMatchObject({
      fullName: "Ann Lee",
      selectedLanguage: "ru",
      habitsConfigured: true,
      onboardingCompleted: true,
      completedAt: NOW,
      currentStep: "complete",
    });
    expect(h.settings.setLanguage).toHaveBeenLastCalledWith("ru");
  });

  it("a restarted setup keeps the habits the person had unless the setup changed them", async () => {
    const h = harness();
    h.habits.updateConfiguration("drink_water", true, 9, 60);
    h.habits.updateConfiguration("read_books", false, 2, 120);
    h.habits.setSleepEnabled(true);
    h.habits.setSleepMinute(1320);
    await h.onboarding.restartSetup();
    expect(h.storedDocument()).toMatchObject({ onboardingCompleted: false, currentStep: "welcome" });

    const walking = h.onboarding.getState().habitsDraft.find((habit) => habit.id === "walking")!;
    h.onboarding.updateHabit({ ...walking, enabled: false });
    h.atStep("habits");
    await h.onboarding.goNext();
    h.onboarding.complete();

    const byId = Object.fromEntries(h.habits.getState().configurations.map((habit) => [habit.id, habit]));
    expect(byId.drink_water).toMatchObject({ enabled: true, dailyTarget: 9, reminderIntervalMinutes: 60 });
    expect(byId.read_books).toMatchObject({ enabled: false, dailyTarget: 2, reminderIntervalMinutes: 120 });
    expect(byId.walking.enabled).toBe(false);
    expect(h.habits.getState().sleepSchedule).toMatchObject({ enabled: true, sleepMinute: 1320 });
  });

  it("a first setup starts from the stored habits and the stored sleep schedule", () => {
    const h = harness({
      stored: { "qorvex.native.habit.sleepSchedule.v1": { enabled: true, sleepMinute: 1410, wakeMinute: 420, updatedAt: NOW } },
    });
    expect(h.onboarding.getState().sleepScheduleDraft).toMatchObject({ enabled: true, sleepMinute: 1410, wakeMinute: 420 });
    expect(h.onboarding.getState().habitsDraft.map((habit) => habit.id)).toEqual(["drink_water", "read_books", "walking"]);
  });
});

describe("the setup's language and its texts", () => {
  it("starts a resumed setup once the texts of the language it was left in are loaded", async () => {
    const slow = slowTexts("en");
    const h = harness({ stored: { [ONBOARDING_DOCUMENT]: { selectedLanguage: "ru", currentStep: "habits" } }, texts: slow.texts });
    let started = false;
    void h.started.then(() => (started = true));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(slow.texts.load).toHaveBeenCalledWith("ru");
    expect(started).toBe(false);
    await slow.finish("ru");
    expect(started).toBe(true);
  });

  it("loads nothing for a setup already complete", async () => {
    const slow = slowTexts("en");
    const h = harness({ stored: { [ONBOARDING_DOCUMENT]: { selectedLanguage: "ru", onboardingCompleted: true } }, texts: slow.texts });
    await h.started;
    expect(slow.texts.load).not.toHaveBeenCalled();
  });

  it("takes a language chosen once its texts are loaded, the last choice winning", async () => {
    const slow = slowTexts("en");
    const h = harness({ texts: slow.texts });
    const toUzbek = h.onboarding.updateLanguage("uz");
    const toRussian = h.onboarding.updateLanguage("ru");
    expect(h.onboarding.getState().selectedLanguage).toBe("en");
    expect(h.settings.setLanguage).not.toHaveBeenCalled();
    expect(h.storedDocument()).toBeUndefined();
    await slow.finish("ru");
    await slow.finish("uz");
    await Promise.all([toUzbek, toRussian]);
    expect(h.onboarding.getState().selectedLanguage).toBe("ru");
    expect(h.settings.setLanguage.mock.calls).toEqual([["ru"]]);
    expect(h.storedDocument()).toMatchObject({ selectedLanguage: "ru" });
  });

  it("brings a restarted setup back once the texts of its language are loaded", async () => {
    const slow = slowTexts("en");
    const stored = { [ONBOARDING_DOCUMENT]: { selectedLanguage: "uz", onboardingCompleted: true, currentStep: "complete" } };
    const h = harness({ stored, texts: slow.texts });
    const restarted = h.onboarding.restartSetup();
    expect(h.storedDocument()).toMatchObject({ onboardingCompleted: true });
    await slow.finish("uz");
    await restarted;
    expect(h.storedDocument()).toMatchObject({ onboardingCompleted: false, currentStep: "welcome" });
  });
});
