// The first-run setup: seven steps kept in the onboarding document, and the hand-over of the
// choices to the settings, the habits, the device and the owner's profile.
import { documents as mainDocuments, type KvDocumentClient } from "../../core/documents";
import { normalizeFullName } from "../../shared/fullName";
import { createStore, type Store } from "../../shared/kit/store";
import { SettingsStore, type SettingsStoreApi } from "../../shared/settings/settingsStore";
import type { Language } from "../../shared/texts/language";
import { languageSwitch, TEXT_LOADING, withTexts, type TextLoading } from "../../shared/texts/textTable";
import type { DeviceCommand } from "../../device/deviceCommands";
import type { FirmwareInfo } from "../../device/deviceInfo";
import { deviceSession, type DeviceSession } from "../../device/deviceSession";
import { isConnected, isPracticePort } from "../../device/deviceStore";
import { HabitStore, type HabitConfiguration, type HabitStoreApi } from "../../productivity/habits/habitStore";
import type { SleepSchedule } from "../../productivity/habits/sleepSchedule";
import {
  ONBOARDING_DOCUMENT,
  previousStep,
  loadOnboardingState,
  defaultOnboardingState,
  type OnboardingState,
} from "./onboardingState";
import { acceptClaimCode } from "../../cloud/pairing/claimCode";
import { programCloud } from "./onboardingCloud";

// What the setup needs of the cloud: the installation id, the pending pairing and the
// owner's profile. Until the cloud is plugged in, no pairing is attempted.
export interface OnboardingCloud {
  existingID(): Promise<string | null>;
  pendingClaimCode(): Promise<string | null>;
  // Stores a code the person typed for the next pairing of the device `deviceId`.
  saveClaimCode(code: string, deviceId: string): Promise<void>;
  credentialFor(installationId: string): Promise<unknown>;
  claimDevice(request: {
    deviceId: string;
    claimCode: string;
    fullName: string | null;
    proof: (nonce: string, installationId: string) => Promise<string>;
  }): Promise<void>;
  // The user's text for a failure, or the fallback text's key's translation.
  errorText(error: unknown, fallbackKey: string): string;
  clearPairing(): Promise<void>;
  saveProfile(fullName: string): unknown;
}

export type OnboardingDevice = Pick<
  DeviceSession,
  | "store"
  | "refreshPorts"
  | "setSelectedPort"
  | "connectSelectedPortAndWait"
  | "disconnect"
  | "requestFirmwareInfo"
  | "requestPairingProof"
  | "sendAsync"
>;

export interface OnboardingEnvironment {
  documents: Pick<KvDocumentClient, "load" | "save">;
  // Its language is set only once that language's texts are loaded.
  settings: Pick<SettingsStoreApi, "setUserName" | "translate"> & {
    getState(): { language: Language };
    setLanguage(language: Language): unknown;
  };
  habits: Pick<HabitStoreApi, "getState" | "applyOnboardingHabits" | "applyOnboardingSleep">;
  device: OnboardingDevice;
  cloud(): OnboardingCloud | null;
  // The practice port of the browser preview.
  isPracticePort?(path: string): boolean;
  now?(): number;
  sleep?(ms: number): Promise<void>;
  // The texts' loader; the program's own unless a test hands in another.
  texts?: TextLoading;
}

export interface OnboardingStoreState {
  state: OnboardingState;
  // A device scan runs.
  isLoading: boolean;
  // Already translated.
  errorMessage: string | null;
  fullNameInput: string;
  selectedLanguage: Language;
  connectedDeviceInfo: FirmwareInfo | null;
  deviceTestCompleted: boolean;
  activeTestCommand: string | null;
  habitsDraft: HabitConfiguration[];
  sleepScheduleDraft: SleepSchedule;
}

export interface OnboardingActions {
  // Resolves once the texts of the language the setup draws in are loaded (at once when the
  // setup is complete and draws nothing).
  init(): Promise<void>;
  setFullNameInput(text: string): void;
  setSleepDraft(schedule: SleepSchedule): void;
  updateHabit(habit: HabitConfiguration): void;
  goNext(): Promise<void>;
  goBack(): void;
  // Takes effect once the language's texts are loaded; a later choice wins over one loading.
  updateLanguage(language: Language): Promise<void>;
  updateFullName(text: string): Promise<boolean>;
  scanAndConnect(): Promise<void>;
  refreshConnectedInfo(): Promise<boolean>;
  // Stores a typed claim code and confirms the device again, which pairs; moves on when paired,
  // and otherwise stays with the failure told and the device confirmed.
  pairWithClaimCode(text: string): Promise<boolean>;
  skipDeviceConnection(): void;
  sendTest(command: DeviceCommand): Promise<void>;
  unpairDevice(): Promise<void>;
  // The setup comes back once the texts of its language are loaded.
  restartSetup(): Promise<void>;
  complete(): void;
}

export type OnboardingStoreApi = Store<OnboardingStoreState> & OnboardingActions;

// How a confirmation of the connected device ended: a pairing that failed still confirms it.
interface Confirmation {
  confirmed: boolean;
  pairingFailed: boolean;
}

const connectingPollMs = 150;
const connectingPolls = 54;

export function canProceed(store: OnboardingStoreState): boolean {
  const { state } = store;
  switch (state.currentStep) {
    case "userName":
      return normalizeFullName(store.fullNameInput) !== null;
    case "connectDevice":
      return state.connectedDeviceId !== null || state.skippedDeviceConnection;
    case "testDevice":
      return store.deviceTestCompleted || state.skippedDeviceConnection;
    case "habits":
      return !store.sleepScheduleDraft.enabled || store.sleepScheduleDraft.sleepMinute !== store.sleepScheduleDraft.wakeMinute;
    default:
      return true;
  }
}

export function canGoBack(store: OnboardingStoreState): boolean {
  return store.state.currentStep !== "welcome" && !store.isLoading;
}

// The habits as they stand now: a setup run again starts from them, so finishing it without
// changes keeps what the person had.
function currentHabits(habits: OnboardingEnvironment["habits"]) {
  const { configurations, sleepSchedule } = habits.getState();
  return { habitsDraft: configurations.map((habit) => ({ ...habit })), sleepScheduleDraft: { ...sleepSchedule } };
}

export function createOnboardingStore(env: OnboardingEnvironment): OnboardingStoreApi {
  const now = env.now ?? Date.now;
  const sleep = env.sleep ?? ((ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)));
  const { settings, habits, device, documents } = env;
  const texts = env.texts ?? TEXT_LOADING;
  const isPractice = env.isPracticePort ?? (() => false);
  const text = (key: string) => settings.translate(key);

  const store = createStore<OnboardingStoreState>(() => ({
    state: defaultOnboardingState("uz", now()),
    isLoading: false,
    errorMessage: null,
    fullNameInput: "",
    selectedLanguage: "uz",
    connectedDeviceInfo: null,
    deviceTestCompleted: false,
    activeTestCommand: null,
    ...currentHabits(habits),
  }));

  const save = (patch: Partial<OnboardingState>) => {
    const state = { ...store.getState().state, ...patch, updatedAt: now() };
    store.setState({ state });
    documents.save(ONBOARDING_DOCUMENT, state);
  };

  const connected = () => isConnected(device.store.getState().snapshot);
  let infoRun: Promise<Confirmation> | null = null;

  // Pairs the device being confirmed when a claim code waits and this installation holds no
  // credential; a code the person just typed is stored first, for this device. Gives the
  // failure's text, or null. Reading the identity or the vault fails the confirmation itself.
  async function pairDevice(deviceId: string, typedCode: string | null): Promise<string | null> {
    const cloud = env.cloud();
    if (!cloud) return null;
    if (typedCode !== null) {
      try {
        await cloud.saveClaimCode(typedCode, deviceId);
      } catch (error) {
        return cloud.errorText(error, "onb.err.pairing");
      }
    }
    const installationId = (await cloud.existingID()) ?? "";
    const claimCode = await cloud.pendingClaimCode();
    if (!claimCode || (await cloud.credentialFor(installationId))) return null;
    const { state } = store.getState();
    const storedId = await cloud.existingID();
    const fullName = state.profileInstallationID !== null && state.profileInstallationID === storedId ? state.fullName : null;
    try {
      await cloud.claimDevice({
        deviceId,
        claimCode,
        fullName,
        proof: (nonce, id) => device.requestPairingProof(nonce, id),
      });
      return null;
    } catch (error) {
      return cloud.errorText(error, "onb.err.pairing");
    }
  }

  // A pairing that fails leaves the device confirmed and unpaired, with the failure as the
  // step's message: pairing is optional, and the settings pair the device later.
  async function loadConnectedDeviceInfo(typedCode: string | null): Promise<Confirmation> {
    const unconfirmed: Confirmation = { confirmed: false, pairingFailed: false };
    if (!connected()) {
      store.setState({ connectedDeviceInfo: null, errorMessage: text("onb.err.notFound") });
      return unconfirmed;
    }
    try {
      const info = await device.requestFirmwareInfo();
      store.setState({ connectedDeviceInfo: info });
      if (!info.deviceId) {
        store.setState({ errorMessage: text("onb.err.noId") });
        return unconfirmed;
      }
      save({ connectedDeviceId: null });
      const failure = await pairDevice(info.deviceId, typedCode);
      save({ connectedDeviceId: info.deviceId, skippedDeviceConnection: false });
      store.setState({ errorMessage: failure });
      return { confirmed: true, pairingFailed: failure !== null };
    } catch {
      store.setState({ connectedDeviceInfo: null, errorMessage: text("onb.err.idRead") });
      return unconfirmed;
    }
  }

  // One run at a time, shared by every caller that asks while it is under way.
  function confirmDevice(typedCode: string | null): Promise<Confirmation> {
    infoRun ??= loadConnectedDeviceInfo(typedCode).finally(() => {
      infoRun = null;
    });
    return infoRun;
  }

  const applyHabits = () => {
    const { habitsDraft, sleepScheduleDraft } = store.getState();
    habits.applyOnboardingHabits(habitsDraft);
    habits.applyOnboardingSleep(sleepScheduleDraft);
  };

  const actions: OnboardingActions = {
    init() {
      const language = settings.getState().language;
      const read = loadOnboardingState(documents, language, now());
      // The habit store has read its documents already; its values are the drafts.
      store.setState({
        state: read,
        selectedLanguage: read.selectedLanguage,
        fullNameInput: read.fullName ?? read.userName ?? "",
        ...currentHabits(habits),
      });
      return read.onboardingCompleted ? Promise.resolve() : texts.load(read.selectedLanguage);
    },
    setFullNameInput(fullNameInput) {
      store.setState({ fullNameInput });
    },
    setSleepDraft(sleepScheduleDraft) {
      store.setState({ sleepScheduleDraft });
    },
    updateHabit(habit) {
      const changed = { ...habit, updatedAt: now() };
      store.setState((current) => ({
        habitsDraft: current.habitsDraft.map((entry) => (entry.id === habit.id ? changed : entry)),
      }));
    },
    async goNext() {
      store.setState({ errorMessage: null });
      const current = store.getState();
      const refuse = (key: string) => store.setState({ errorMessage: text(key) });
      switch (current.state.currentStep) {
        case "welcome":
          save({ currentStep: "userName" });
          return;
        case "userName": {
          const name = normalizeFullName(current.fullNameInput);
          if (name === null) return refuse("onb.err.name");
          if (!(await actions.updateFullName(name))) return;
          env.cloud()?.saveProfile(name);
          settings.setUserName(name);
          save({ currentStep: "language" });
          return;
        }
        case "language":
          settings.setLanguage(current.selectedLanguage);
          save({ selectedLanguage: current.selectedLanguage, currentStep: "connectDevice" });
          return;
        case "connectDevice":
          if (!canProceed(current)) return refuse("onb.err.connect");
          save({ currentStep: "testDevice" });
          return;
        case "testDevice":
          if (!canProceed(current)) return refuse("onb.err.test");
          save({ currentStep: "habits" });
          return;
        case "habits":
          if (!canProceed(current)) return refuse("habit.sleepInvalid");
          applyHabits();
          save({ habitsConfigured: true, currentStep: "complete" });
          return;
        case "complete":
          actions.complete();
      }
    },
    goBack() {
      const current = store.getState();
      if (!canGoBack(current)) return;
      save({ currentStep: previousStep(current.state.currentStep) });
    },
    updateLanguage: languageSwitch((language) => {
      store.setState({ selectedLanguage: language });
      save({ selectedLanguage: language });
      settings.setLanguage(language);
    }, texts),
    async updateFullName(input) {
      const name = normalizeFullName(input);
      if (name === null) return false;
      let installationId: string | null;
      try {
        installationId = (await env.cloud()?.existingID()) ?? null;
      } catch {
        // The user can press the button again.
        return false;
      }
      store.setState({ fullNameInput: name });
      save({ fullName: name, profileInstallationID: installationId });
      return true;
    },
    async scanAndConnect() {
      store.setState({ errorMessage: null, isLoading: true });
      try {
        for (let poll = 0; poll < connectingPolls && device.store.getState().isConnecting; poll += 1) {
          await sleep(connectingPollMs);
        }
        await device.refreshPorts();
        if (connected()) {
          const path = device.store.getState().snapshot.portPath;
          if (path) device.setSelectedPort(path);
          if (await actions.refreshConnectedInfo()) return;
          await device.disconnect(true);
          await device.refreshPorts();
        }
        const { ports } = device.store.getState();
        const picked =
          ports.find((port) => port.known && !isPractice(port.path)) ?? ports.find((port) => isPractice(port.path));
        if (picked) {
          device.setSelectedPort(picked.path);
          await device.connectSelectedPortAndWait();
        }
        await actions.refreshConnectedInfo();
      } finally {
        store.setState({ isLoading: false });
      }
    },
    async refreshConnectedInfo() {
      return (await confirmDevice(null)).confirmed;
    },
    async pairWithClaimCode(input) {
      const code = acceptClaimCode(input);
      if (code === null) {
        store.setState({ errorMessage: text("onb.claim.invalid") });
        return false;
      }
      const cloud = env.cloud();
      if (!cloud || store.getState().isLoading) return false;
      store.setState({ errorMessage: null, isLoading: true });
      let paired = false;
      try {
        // A confirmation already under way read the vault before the code was there.
        while (infoRun) await infoRun;
        const outcome = await confirmDevice(code);
        paired = outcome.confirmed && !outcome.pairingFailed;
      } finally {
        store.setState({ isLoading: false });
      }
      if (paired) await actions.goNext();
      return paired;
    },
    skipDeviceConnection() {
      save({ skippedDeviceConnection: true, connectedDeviceId: null });
      store.setState({ connectedDeviceInfo: null });
    },
    async sendTest(command) {
      if (!connected()) {
        store.setState({ errorMessage: text("onb.err.offline") });
        return;
      }
      store.setState({ activeTestCommand: command.raw, errorMessage: null });
      const sent = await device.sendAsync(command).catch(() => false);
      const current = store.getState();
      // A result that arrives after another test began belongs to nobody.
      if (current.activeTestCommand !== command.raw) return;
      store.setState({
        activeTestCommand: null,
        deviceTestCompleted: current.deviceTestCompleted || sent,
        errorMessage: text(sent ? "onb.displayUpdated" : "onb.commandFailed"),
      });
    },
    async unpairDevice() {
      save({ connectedDeviceId: null, skippedDeviceConnection: false });
      store.setState({ connectedDeviceInfo: null });
      await env.cloud()?.clearPairing();
    },
    restartSetup: () =>
      withTexts(
        store.getState().selectedLanguage,
        () => {
          save({ onboardingCompleted: false, currentStep: "welcome", completedAt: null });
          store.setState(currentHabits(habits));
        },
        texts,
      ),
    complete() {
      const current = store.getState();
      const name = normalizeFullName(current.fullNameInput);
      settings.setLanguage(current.selectedLanguage);
      applyHabits();
      save({
        ...(name === null ? {} : { fullName: name }),
        selectedLanguage: current.selectedLanguage,
        habitsConfigured: true,
        onboardingCompleted: true,
        completedAt: now(),
        currentStep: "complete",
      });
    },
  };
  return Object.assign(store, actions);
}

export const OnboardingStore: OnboardingStoreApi = createOnboardingStore({
  documents: mainDocuments,
  settings: SettingsStore,
  habits: HabitStore,
  device: deviceSession,
  cloud: () => programCloud,
  isPracticePort,
});
