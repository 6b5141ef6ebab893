import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { deviceSession } from "../../device/deviceSession";
import { initialDeviceState, PRACTICE_PORT } from "../../device/deviceStore";
import type { FirmwareInfo } from "../../device/deviceInfo";
import { OnboardingStore } from "./onboardingStore";
import { defaultOnboardingState, type OnboardingStep } from "./onboardingState";
import { translate } from "../../shared/texts/textTable";
import OnboardingScreen from "./OnboardingScreen";
import { DEVICE_TESTS } from "./deviceSteps";
import { advance, blinkClosure, firstPosition, IDLE_FRAME_COUNT, type IdlePosition } from "./idleFrames";

const initial = OnboardingStore.getState();

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((yes) => (resolve = yes));
  return { promise, resolve };
}

function at(step: OnboardingStep, change: Partial<ReturnType<typeof OnboardingStore.getState>> = {}) {
  OnboardingStore.setState({ ...initial, selectedLanguage: "en", ...change, state: { ...defaultOnboardingState("en", 0), currentStep: step } }, true);
}

function connect() {
  deviceSession.store.setState((state) => ({
    snapshot: { ...state.snapshot, connectionState: "connected", portPath: "/dev/ttyACM0", deviceId: "QX-7" },
  }));
}

const back = () => screen.getByRole<HTMLButtonElement>("button", { name: "Back" });
const primary = () => document.querySelector<HTMLButtonElement>(".onb-nav .h-btn.prominent")!;

let sendAsync: ReturnType<typeof spySendAsync>;
const spySendAsync = () => vi.spyOn(deviceSession, "sendAsync");

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  deviceSession.store.setState(initialDeviceState(), true);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  sendAsync = spySendAsync().mockResolvedValue(true);
  vi.spyOn(deviceSession, "refreshPorts").mockResolvedValue(undefined);
  vi.spyOn(deviceSession, "requestFirmwareInfo").mockResolvedValue({ deviceId: "QX-7", firmwareVersion: "2.4.0", protocolVersion: 7 } as FirmwareInfo);
});

afterEach(() => vi.restoreAllMocks());

describe("the footer", () => {
  it("on welcome Back is disabled and the primary button starts", () => {
    at("welcome");
    render(<OnboardingScreen />);
    expect(back().disabled).toBe(true);
    expect(primary().textContent).toContain("Get started");
    expect(primary().disabled).toBe(false);
  });

  it("during a device scan both buttons are disabled and the primary one spins", () => {
    at("connectDevice", { isLoading: true });
    render(<OnboardingScreen />);
    expect(back().disabled).toBe(true);
    expect(primary().disabled).toBe(true);
    expect(primary().querySelector(".h-spinner, svg[class*='spin']") ?? primary().getAttribute("aria-busy")).toBeTruthy();
  });

  it("a blank name disables the primary button, but Enter in the field still tells why", async () => {
    at("userName", { fullNameInput: "   " });
    render(<OnboardingScreen />);
    expect(primary().disabled).toBe(true);
    await act(async () => {
      fireEvent.keyDown(screen.getByPlaceholderText("Full name"), { key: "Enter" });
    });
    expect(screen.getByText(translate("en", "onb.err.name"))).toBeTruthy();
  });

  it.each<[string, boolean, string[]]>([
    ["with the device connected sends the happy line once", true, ["QORVEX:HAPPY"]],
    ["without a device sends nothing", false, []],
  ])("finishing %s", (_case, connected, lines) => {
    at("complete");
    if (connected) connect();
    render(<OnboardingScreen />);
    expect(primary().textContent).toContain("Finish");
    fireEvent.click(primary());
    expect(sendAsync.mock.calls.map(([command]) => command.raw)).toEqual(lines);
    expect(OnboardingStore.getState().state.onboardingCompleted).toBe(true);
  });
});

describe("the texts follow the language chosen in the setup", () => {
  it.each([
    ["uz", "Ismingiz nima?"],
    ["ru", "Как вас зовут?"],
  ] as const)("%s", (language, title) => {
    at("userName", { selectedLanguage: language });
    render(<OnboardingScreen />);
    expect(screen.getByRole("heading", { level: 2 }).textContent).toContain(title);
  });
});

describe("the connect step", () => {
  it("lists the practice port by its own name, the others by label and path", () => {
    at("connectDevice");
    deviceSession.store.setState({ ports: [{ path: "/dev/ttyACM0", label: "Qorvex USB", known: true, score: 100 }, { ...PRACTICE_PORT }], selectedPortPath: PRACTICE_PORT.path });
    render(<OnboardingScreen />);
    expect(screen.getByRole("button", { name: "Connection" }).textContent).toContain("Practice device");
  });
});

describe("the display test", () => {
  it("offers the six test lines, none while the device is away", () => {
    at("testDevice");
    render(<OnboardingScreen />);
    const tests = within(document.querySelector(".onb-tests")!).getAllByRole("button");
    expect(tests.map((button) => button.textContent)).toEqual(["Idle", "Writing", "Celebrate", "Done", "Water", "Book"]);
    expect(tests.every((button) => (button as HTMLButtonElement).disabled)).toBe(true);
  });

  it("a setup resumed here shows the firmware the device session read", () => {
    at("testDevice");
    connect();
    deviceSession.store.setState((state) => ({
      snapshot: { ...state.snapshot, firmwareInfo: { deviceId: "QX-7", firmwareVersion: "2.4.0", protocolVersion: 7 } as FirmwareInfo },
    }));
    render(<OnboardingScreen />);
    expect(document.querySelector(".onb-device")?.textContent).toContain(translate("en", "onb.firmwareProto", "2.4.0", 7));
  });

  it("sends each test's own line", async () => {
    at("testDevice");
    connect();
    render(<OnboardingScreen />);
    const tests = within(document.querySelector(".onb-tests")!).getAllByRole("button");
    for (const button of tests) {
      await act(async () => {
        fireEvent.click(button);
      });
    }
    expect(sendAsync.mock.calls.map(([command]) => command.raw)).toEqual([
      "QORVEX:PREVIEW:IDLE",
      "QORVEX:PREVIEW:WRITE",
      "QORVEX:PREVIEW:MILESTONE:3",
      "QORVEX:PREVIEW:DONE",
      "QORVEX:PREVIEW:DRINK_WATER",
      "QORVEX:PREVIEW:READ_BOOKS",
    ]);
    expect(DEVICE_TESTS).toHaveLength(6);
    expect(screen.getByRole("status").classList.contains("success")).toBe(true);
  });

  it("two quick presses: the spinner is on the second, and its result is what the notice says", async () => {
    at("testDevice");
    connect();
    const first = deferred<boolean>();
    const second = deferred<boolean>();
    sendAsync.mockImplementationOnce(() => first.promise).mockImplementationOnce(() => second.promise);
    render(<OnboardingScreen />);
    const [idle, write] = within(document.querySelector(".onb-tests")!).getAllByRole("button");
    fireEvent.click(idle);
    fireEvent.click(write);
    const spinning = () => [idle, write].map((button) => button.querySelector("[class*='spinner']") !== null);
    expect(spinning()).toEqual([false, true]);
    await act(async () => {
      second.resolve(false);
      await second.promise;
    });
    await act(async () => {
      first.resolve(true);
      await first.promise;
    });
    expect(screen.getByRole("status").textContent).toContain(translate("en", "onb.commandFailed"));
    expect(screen.getByRole("status").classList.contains("warning")).toBe(true);
  });
});

describe("the idle animation", () => {
  it("blinks twice in the first 25 frames and then rests", () => {
    const closures = Array.from({ length: IDLE_FRAME_COUNT }, (_, index) => blinkClosure(index + 1));
    expect([closures[6], closures[17]]).toEqual([1, 1]);
    expect(closures[12]).toBeCloseTo(0.1);
    expect(closures.slice(24).every((closure) => closure === 0)).toBe(true);
  });

  it("plays sequence 1 R + 1 times, then sequence 2 once, then starts again", () => {
    const random = () => 0.5; // R = 3 + 2
    let position: IdlePosition = firstPosition(random);
    const sequences: number[] = [];
    for (let tick = 0; tick < IDLE_FRAME_COUNT * 8; tick += 1) {
      if (position.frame === 0) sequences.push(position.sequence);
      position = advance(position, random);
    }
    expect(sequences).toEqual([1, 1, 1, 1, 1, 1, 2, 1]);
  });
});
