import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { deviceSession } from "../../device/deviceSession";
import { initialDeviceState } from "../../device/deviceStore";
import { CloudError } from "../../shared/cloudError";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { PairingRow } from "./PairingRow";
import { PairingRun } from "./pairingRun";
import { SettingsOwners, type SettingsPairing } from "./settingsOwners";

const owners = { ...SettingsOwners };

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => ((resolve = yes), (reject = no)));
  return { promise, resolve, reject };
}

// A pairing whose answer the test gives, and whose success the row hears as a pairing change.
function standIn(paired = false) {
  const listeners = new Set<() => void>();
  let answer = deferred<void>();
  const pairing: SettingsPairing = {
    isPaired: async () => paired,
    onPairingChanged: (listener) => (listeners.add(listener), () => listeners.delete(listener)),
    pair: vi.fn(() => answer.promise),
  };
  SettingsOwners.pairing = pairing;
  return {
    pairing,
    succeed() {
      paired = true;
      answer.resolve();
      for (const listener of listeners) listener();
    },
    fail(error: unknown) {
      answer.reject(error);
      answer = deferred<void>();
    },
  };
}

const connect = () =>
  deviceSession.store.setState((state) => ({ snapshot: { ...state.snapshot, connectionState: "connected" } }));
const disconnect = () =>
  deviceSession.store.setState((state) => ({ snapshot: { ...state.snapshot, connectionState: "disconnected" } }));
const field = () => screen.getByRole("textbox", { name: "Claim code" }) as HTMLInputElement;
const pairButton = () => screen.getByRole("button", { name: "Pair" }) as HTMLButtonElement;

async function show() {
  const shown = render(<PairingRow />);
  await act(async () => undefined);
  return shown;
}

async function typeAndPair(code: string) {
  fireEvent.change(field(), { target: { value: code } });
  await act(async () => fireEvent.click(pairButton()));
}

beforeEach(() => {
  PairingRun.setState(PairingRun.getInitialState(), true);
  SettingsStore.setState({ language: "en" });
  deviceSession.store.setState(initialDeviceState(), true);
});

afterEach(() => {
  Object.assign(SettingsOwners, owners);
});

describe("the pairing row", () => {
  it.each<[string, boolean, boolean, string, boolean]>([
    ["paired", true, true, "This PC and Qorvex are paired with your account.", false],
    ["unpaired without a device", false, false, "Not paired. Connect Qorvex to pair it.", false],
    ["unpaired with a device", false, true, "Not paired. Enter the claim code that came with Qorvex.", true],
  ])("%s: says so, and offers the claim code only when it can pair", async (_case, paired, connected, text, offered) => {
    standIn(paired);
    if (connected) connect();
    await show();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "Claim code" }) !== null).toBe(offered);
  });

  it.each(["", "  ", "--", "- . /"])("refuses %j on the spot without pairing", async (code) => {
    const { pairing } = standIn();
    connect();
    await show();
    await typeAndPair(code);
    expect(screen.getByText("Enter the claim code: it must hold letters or digits.")).toBeTruthy();
    expect(pairing.pair).not.toHaveBeenCalled();
  });

  it("is busy while it pairs, then shows the installation as paired", async () => {
    const stand = standIn();
    connect();
    await show();
    await typeAndPair("  qx-test code ");
    expect(stand.pairing.pair).toHaveBeenCalledWith("qx-test code");
    expect(pairButton().getAttribute("aria-busy")).toBe("true");
    expect([pairButton().disabled, field().disabled]).toEqual([true, true]);
    await act(async () => fireEvent.submit(field().form!));
    expect(stand.pairing.pair).toHaveBeenCalledTimes(1);

    await act(async () => stand.succeed());
    expect(screen.getByText("This PC and Qorvex are paired with your account.")).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "Claim code" })).toBeNull();
  });

  it.each<[string, unknown, string]>([
    ["a code the cloud refused", new CloudError("rejected", "CLAIM_CODE_INVALID", "CLAIM_CODE_INVALID"), "CLAIM_CODE_INVALID"],
    ["no cloud", new CloudError("unavailable", "NETWORK", "NETWORK: timeout"), "Could not reach Qorvex Cloud."],
    ["a pending claim for another device", new CloudError("rejected", "CLAIM_RETRY_MISMATCH", "cloud.retryMismatch"),
      "A pairing request for another device or code is stored. Type the claim code again to start a new one, or unpair the device in Settings."],
    ["a failure outside the cloud", new Error("port closed"), "Qorvex did not complete secure pairing."],
  ])("after %s shows the cloud error's text and lets the person try again", async (_case, error, text) => {
    const stand = standIn();
    connect();
    await show();
    await typeAndPair("QX-WRONG");
    await act(async () => stand.fail(error));
    expect(screen.getByText(text)).toBeTruthy();
    expect([pairButton().disabled, field().disabled, field().value]).toEqual([false, false, "QX-WRONG"]);
    await typeAndPair("QX-TEST-CODE");
    expect(stand.pairing.pair).toHaveBeenLastCalledWith("QX-TEST-CODE");
    expect(screen.queryByText(text)).toBeNull();
  });
});

describe("the pairing row over time", () => {
  it("left while it pairs and shown again: still busy with the code, and pairs only once", async () => {
    const stand = standIn();
    connect();
    const first = await show();
    await typeAndPair("QX-TEST-CODE");
    first.unmount();

    await show();
    expect(screen.getByText("Pairing with your account...")).toBeTruthy();
    expect(screen.queryByText("Not paired. Enter the claim code that came with Qorvex.")).toBeNull();
    expect([field().value, field().disabled, pairButton().disabled, pairButton().getAttribute("aria-busy")])
      .toEqual(["QX-TEST-CODE", true, true, "true"]);
    await act(async () => fireEvent.submit(field().form!));
    expect(stand.pairing.pair).toHaveBeenCalledTimes(1);

    await act(async () => stand.succeed());
    expect(screen.getByText("This PC and Qorvex are paired with your account.")).toBeTruthy();
  });

  it.each<[string, unknown, string, string]>([
    ["a refusal without a cloud code", new CloudError("rejected", "HTTP_503", "cloud.rejected"),
      "Qorvex Cloud rejected the request.", "Qorvex Cloud отклонил запрос."],
    ["an unreachable cloud", new CloudError("unavailable", "NETWORK", "NETWORK: timeout"),
      "Could not reach Qorvex Cloud.", "Не удалось связаться с Qorvex Cloud."],
  ])("tells %s in the language chosen after it", async (_case, error, english, russian) => {
    const stand = standIn();
    connect();
    await show();
    await typeAndPair("QX-TEST-CODE");
    await act(async () => stand.fail(error));
    expect(screen.getByText(english)).toBeTruthy();
    act(() => SettingsStore.setState({ language: "ru" }));
    expect(screen.getByText(russian)).toBeTruthy();
  });

  it.each([
    ["while the row is shown", false],
    ["while the page is left", true],
  ])("forgets a failure once the device is gone, %s", async (_case, leave) => {
    const stand = standIn();
    connect();
    const shown = await show();
    await typeAndPair("QX-WRONG");
    await act(async () => stand.fail(new CloudError("rejected", "CLAIM_CODE_INVALID", "CLAIM_CODE_INVALID")));
    expect(screen.getByText("CLAIM_CODE_INVALID")).toBeTruthy();
    if (leave) shown.unmount();
    act(() => disconnect());
    act(() => connect());
    if (leave) await show();
    expect(screen.queryByText("CLAIM_CODE_INVALID")).toBeNull();
    expect(screen.getByText("Not paired. Enter the claim code that came with Qorvex.")).toBeTruthy();
  });
});
