import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import * as bridge from "../../core/bridge";
import { OverlayStore } from "../../shared/kit/overlayStore";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { createStore } from "../../shared/kit/store";
import { deviceSession } from "../deviceSession";
import { initialDeviceState, type DeviceState } from "../deviceStore";
import { firmwareUpdater } from "../update/firmwareService";
import { initialFirmwareState, type FirmwareState } from "../update/firmwareStore";
import { chooseFromMenu } from "../../test/menu";
import { firmwareInfo } from "../testFirmwareInfo";
import DeviceHub from "./DeviceHub";

function setDevice(fields: Partial<DeviceState> = {}, snapshot: Partial<DeviceState["snapshot"]> = {}) {
  const base = initialDeviceState();
  deviceSession.store.setState({ ...base, ...fields, snapshot: { ...base.snapshot, ...snapshot } }, true);
}

function setConnected(capabilities = "reboot", fields: Partial<DeviceState> = {}) {
  const info = firmwareInfo({ capabilities, deviceId: "QX-01" });
  setDevice(fields, { connectionState: "connected", firmwareInfo: info, deviceId: "QX-01" });
}

function setFirmware(fields: Partial<FirmwareState>) {
  firmwareUpdater.store.setState({ state: { ...initialFirmwareState(), ...fields } });
}

const running: Partial<FirmwareState> = {
  stage: "transferring",
  experience: "transferring",
  progress: 0.4,
  phaseProgress: 0.5,
  activeUpdate: { fromVersion: "1.4.0", targetVersion: "1.5.0", targetBuild: "15", releaseID: "rel-1" },
};

const button = (name: string | RegExp) => screen.getByRole("button", { name }) as HTMLButtonElement;
const tab = (name: string) => act(async () => fireEvent.click(screen.getByRole("radio", { name })));

async function renderHub() {
  render(<DeviceHub />);
  await act(async () => undefined);
}

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  FrameLinkStore.setState(emptyLinks(), true);
  setDevice();
  setFirmware({});
});

afterEach(() => {
  OverlayStore.setState({ menu: null, confirm: null });
  vi.restoreAllMocks();
});

describe("while an update runs", () => {
  it("the primary button leads to the update's details and every other control is locked", async () => {
    setConnected();
    setFirmware({ ...running, transferETASeconds: 95 });
    const scan = vi.spyOn(deviceSession, "scanAndConnect").mockResolvedValue();
    const test = vi.spyOn(deviceSession, "checkUSBConnection").mockResolvedValue();
    await renderHub();
    expect(screen.getByText("Sending the update to Qorvex")).toBeTruthy();
    expect(screen.getByText("50%")).toBeTruthy();
    expect(screen.getByText("About 2 minutes left to transfer")).toBeTruthy();
    expect(screen.getByRole("listitem", { current: "step" }).textContent).toBe("Updating");

    await act(async () => fireEvent.click(button("Update details")));
    expect(screen.getByText("Keep Qorvex connected until the update finishes.", { exact: false })).toBeTruthy();
    for (const name of [/Test connection/, /Reboot/, /Disconnect/]) expect(button(name).disabled).toBe(true);
    expect(button(/Cloud:/).disabled).toBe(false);
    expect(scan).not.toHaveBeenCalled();
    expect(test).not.toHaveBeenCalled();
  });

  it.each([
    { eta: 60, text: "About 1 minutes left to transfer" },
    { eta: 55, text: "About 55 seconds left to transfer" },
    { eta: null, text: "Update in progress" },
  ])("an estimate of $eta s reads “$text”", async ({ eta, text }) => {
    setConnected();
    setFirmware({ ...running, transferETASeconds: eta });
    await renderHub();
    expect(screen.getByText(text)).toBeTruthy();
  });
});

describe("the firmware panel", () => {
  it("holds the retry of an interrupted update that needs confirmation; only Later acts", async () => {
    setConnected();
    setFirmware({ stage: "failed", experience: "failed", interrupted: true, recoveryBlocked: true });
    const retry = vi.spyOn(firmwareUpdater, "retryInterrupted").mockImplementation(() => undefined);
    const later = vi.spyOn(firmwareUpdater, "dismissInterruption").mockImplementation(() => undefined);
    await renderHub();
    await tab("Advanced");
    expect(screen.getByText("Update interrupted")).toBeTruthy();
    expect(button("Check again").disabled).toBe(true);
    fireEvent.click(button("Check again"));
    fireEvent.click(button("Later"));
    expect(retry).not.toHaveBeenCalled();
    expect(later).toHaveBeenCalledTimes(1);
  });

  it.each([
    { name: "update", fields: { experience: "updateAvailable" }, label: "Update", method: "startUpdate" },
    { name: "interrupted retry", fields: { experience: "failed", interrupted: true }, label: "Check again", method: "retryInterrupted" },
    { name: "deferred confirmation", fields: { experience: "validating", confirmationDeferred: true }, label: "Check for updates", method: "recheckConfirmation" },
    { name: "success", fields: { experience: "success" }, label: "Done", method: "acknowledgeSuccess" },
  ] as const)("its action button calls the updater ($name)", async ({ fields, label, method }) => {
    setConnected();
    setFirmware(fields);
    const call = vi.spyOn(firmwareUpdater, method).mockImplementation(() => undefined);
    await renderHub();
    await tab("Advanced");
    fireEvent.click(within(screen.getByRole("region", { name: "Firmware" })).getByRole("button", { name: label }));
    expect(call).toHaveBeenCalledTimes(1);
  });

  it("shows the release notes and the technical details with the log's last lines", async () => {
    setConnected();
    setFirmware({
      experience: "failed",
      manifest: { firmwareVersion: "1.5.0", buildId: "15", releaseNotes: ["Faster sync", "New faces"] } as FirmwareState["manifest"],
      logLines: Array.from({ length: 25 }, (_, i) => `line ${i}`),
    });
    await renderHub();
    await tab("Advanced");
    fireEvent.click(button("What's new"));
    expect(screen.getAllByRole("listitem").map((item) => item.textContent)).toEqual(["Faster sync", "New faces"]);
    fireEvent.click(button("Done"));
    fireEvent.click(button("Technical details"));
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("1.5.0")).toBeTruthy();
    const log = [...dialog.querySelectorAll("pre")].at(-1)?.textContent;
    expect(log?.split("\n")).toEqual(Array.from({ length: 20 }, (_, i) => `line ${i + 5}`));
  });
});

describe("the link", () => {
  it("tells a port held by another program apart from other errors", async () => {
    setDevice({}, { connectionState: "error", connectionErrorCode: "PORT_BUSY" });
    await renderHub();
    expect(screen.getByText(/The port is in use by another app/)).toBeTruthy();
    expect(screen.queryByText("Check the USB-C cable and try again.")).toBeNull();
    expect(button("Try again").disabled).toBe(false);
  });

  it("shows a remembered device as the last one, and its details as those of the last connection", async () => {
    setDevice({}, { connectionState: "disconnected", deviceId: "QX-77" });
    const scan = vi.spyOn(deviceSession, "scanAndConnect").mockResolvedValue();
    await renderHub();
    expect(screen.getByText("Last device")).toBeTruthy();
    expect(screen.getByText("QX-77")).toBeTruthy();
    fireEvent.click(button("Connect"));
    expect(scan).toHaveBeenCalledTimes(1);
    fireEvent.click(button("Device details"));
    expect(within(screen.getByRole("dialog")).getByText("Details from the last connection.")).toBeTruthy();
  });

  it("disables the reboot of a device that cannot reboot and says why", async () => {
    setConnected("moments3");
    await renderHub();
    await tab("Advanced");
    expect(button(/Reboot/).disabled).toBe(true);
    expect(screen.getByText("The connected firmware does not support remote reboot.")).toBeTruthy();
  });

  it("keeps the reboot locked while the linked focus session is under way, and says why", async () => {
    setConnected();
    const session = createStore(() => ({ underWay: true }));
    linkFrame({ focus: { startFromTaskNavigation: vi.fn(), session } });
    const reboot = vi.spyOn(deviceSession, "rebootDevice").mockImplementation(async () => undefined);
    await renderHub();
    await tab("Advanced");
    expect(button(/Reboot/).disabled).toBe(true);
    expect(screen.getByText("Finish the active focus session first.")).toBeTruthy();
    act(() => session.setState({ underWay: false }));
    expect(button(/Reboot/).disabled).toBe(false);
    fireEvent.click(button(/Reboot/));
    // The session started again while the question was open: the answer no longer reboots.
    act(() => session.setState({ underWay: true }));
    await act(async () => OverlayStore.getState().confirm?.resolve(true));
    expect(reboot).not.toHaveBeenCalled();
  });

  it("reboots only once the user confirmed, and shows the result of the reboot it asked for", async () => {
    setConnected();
    const reboot = vi.spyOn(deviceSession, "rebootDevice").mockImplementation(async () => {
      deviceSession.store.setState({ maintenanceResultKey: "rebootPending" });
    });
    await renderHub();
    await tab("Advanced");
    fireEvent.click(button(/Reboot/));
    await act(async () => OverlayStore.getState().confirm?.resolve(false));
    expect(reboot).not.toHaveBeenCalled();
    fireEvent.click(button(/Reboot/));
    await act(async () => OverlayStore.getState().confirm?.resolve(true));
    expect(reboot).toHaveBeenCalledWith(false);
    expect(screen.getByText("Reboot accepted. The device has not reconnected yet.")).toBeTruthy();
  });

  it("tests the connection from the status tab and forgets the result when the link drops", async () => {
    setConnected();
    vi.spyOn(deviceSession, "checkUSBConnection").mockImplementation(async () => {
      deviceSession.store.setState({ maintenanceResultKey: "testOK", lastUSBCheckAt: Date.now() });
    });
    await renderHub();
    await act(async () => fireEvent.click(button("Test connection")));
    expect(screen.getByRole("status").textContent).toBe("The USB connection works.");
    await act(async () => deviceSession.store.setState({ snapshot: { ...deviceSession.store.getState().snapshot, connectionState: "reconnecting" } }));
    await act(async () => deviceSession.store.setState({ snapshot: { ...deviceSession.store.getState().snapshot, connectionState: "connected" } }));
    expect(screen.queryByRole("status")).toBeNull();
  });

  it("copies the device id, marks it copied, and drops the mark when the link changes", async () => {
    setConnected();
    const copy = vi.spyOn(bridge, "copyText").mockResolvedValue();
    await renderHub();
    await act(async () => fireEvent.click(button("Copy ID")));
    expect(copy).toHaveBeenCalledWith("QX-01");
    expect(button("Copied")).toBeTruthy();
    await act(async () => deviceSession.store.setState({ snapshot: { ...deviceSession.store.getState().snapshot, connectionState: "reconnecting" } }));
    expect(button("Copy ID")).toBeTruthy();
  });
});

describe("the device details", () => {
  const ports = [
    { path: "/dev/ttyACM0", label: "Qorvex", known: true, score: 100 },
    { path: "mock-usb", label: "Preview device", known: false, score: 0 },
  ];

  it("offers the known ports by label and path, and takes the manual choice only while disconnected", async () => {
    setDevice({ ports, selectedPortPath: "/dev/ttyACM0" }, { connectionState: "disconnected" });
    const choose = vi.spyOn(deviceSession, "setSelectedPort").mockImplementation(() => undefined);
    await renderHub();
    fireEvent.click(button("Device details"));
    fireEvent.click(button("Technical details"));
    const picker = button("Choose port manually");
    expect(picker.textContent).toContain("Qorvex · /dev/ttyACM0");
    chooseFromMenu(picker, "Preview device");
    expect(choose).toHaveBeenCalledWith("mock-usb");
    act(() => setConnected("reboot", { ports, selectedPortPath: "/dev/ttyACM0" }));
    expect(button("Choose port manually").disabled).toBe(true);
  });

  it("copies the serial number and shows a check mark once copied", async () => {
    setConnected();
    const copy = vi.spyOn(bridge, "copyText").mockResolvedValue();
    await renderHub();
    fireEvent.click(button("Device details"));
    const dialog = within(screen.getByRole("dialog"));
    const copyIcon = dialog.getByRole("button", { name: "Copy" }).innerHTML;
    await act(async () => fireEvent.click(dialog.getByRole("button", { name: "Copy" })));
    expect(copy).toHaveBeenCalledWith("QX-01");
    expect(dialog.getByRole("button", { name: "Copy" }).innerHTML).not.toBe(copyIcon);
    expect(dialog.getByText("Information from the connected Qorvex.")).toBeTruthy();
  });
});
