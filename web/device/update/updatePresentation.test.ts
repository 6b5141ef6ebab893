import { describe, expect, it } from "vitest";
import { initialFirmwareState, type FirmwareState } from "./firmwareStore";
import { firmwareInfo } from "../testFirmwareInfo";
import { presentation } from "./updatePresentation";
import { FirmwareUpdateError, type FirmwareUpdateErrorKind } from "../updateErrors";

const state = (fields: Partial<FirmwareState> = {}): FirmwareState => ({ ...initialFirmwareState(), ...fields });
const failed = (fields: Partial<FirmwareState>) => state({ experience: "failed", stage: "failed", ...fields });
const error = (kind: FirmwareUpdateErrorKind) => new FirmwareUpdateError(kind);

describe("presentation", () => {
  it.each([
    { experience: "checking", title: "firmware.checking.title", action: null, journey: 0 },
    { experience: "upToDate", title: "firmware.upToDate.title", action: "check", journey: 4 },
    { experience: "updateAvailable", title: "firmware.available.title", action: "update", journey: 0 },
    { experience: "verifying", title: "firmware.journey.preparing", action: null, journey: 0 },
    { experience: "installing", title: "firmware.progress.title", action: null, journey: 1 },
    { experience: "reconnecting", title: "firmware.journey.restarting", action: null, journey: 2 },
    { experience: "validating", title: "firmware.journey.confirming", action: null, journey: 3 },
    { experience: "success", title: "firmware.success.title", action: "done", journey: 4 },
    { experience: "rolledBack", title: "firmware.rollback.title", action: "check", journey: 0 },
    { experience: "networkUnavailable", title: "firmware.failure.network.title", action: "check", journey: 0 },
  ] as const)("$experience shows $title and offers $action", ({ experience, title, action, journey }) => {
    const shown = presentation(state({ experience }), true);
    expect([shown.phase, shown.titleKey, shown.action, shown.journeyIndex]).toEqual([experience, title, action, journey]);
  });

  it("does not call a device that is not there up to date, but keeps every other phase", () => {
    expect(presentation(state({ experience: "upToDate" }), false)).toMatchObject({ phase: "deviceDisconnected", action: "connect" });
    expect(presentation(state({ experience: "updateAvailable" }), false).phase).toBe("updateAvailable");
  });

  it("offers the recheck while the restarted device has not confirmed yet", () => {
    const shown = presentation(state({ experience: "validating", confirmationDeferred: true }), true);
    expect([shown.subtitleKey, shown.action]).toEqual(["firmware.confirmation.waiting", "confirm"]);
  });

  it.each([
    { name: "interrupted before its error", fields: { interrupted: true, error: error("focusSessionActive") }, title: "firmware.interrupted.title", subtitle: "firmware.interrupted.message" },
    { name: "interrupted and blocked", fields: { interrupted: true, recoveryBlocked: true, recoveryPaused: true }, title: "firmware.interrupted.title", subtitle: "firmware.interrupted.pending" },
    { name: "interrupted and paused", fields: { interrupted: true, recoveryPaused: true }, title: "firmware.interrupted.title", subtitle: "firmware.interrupted.paused" },
    { name: "focus", fields: { error: error("focusSessionActive") }, title: "firmware.failure.focus.title", subtitle: "firmware.failure.focus.message" },
    { name: "verification", fields: { error: error("verifyFailed") }, title: "firmware.failure.verification.title", subtitle: "firmware.failure.verification.message" },
    { name: "connection", fields: { error: error("serialCloseFailed") }, title: "firmware.failure.connection.title", subtitle: "firmware.failure.connection.message" },
    { name: "another error", fields: { error: error("flashFailed") }, title: "firmware.failure.generic.title", subtitle: "firmware.failure.install.message" },
    { name: "no error", fields: {}, title: "firmware.failure.generic.title", subtitle: "firmware.failure.install.message" },
  ])("a failure ($name) is told by its cause", ({ fields, title, subtitle }) => {
    const shown = presentation(failed(fields), true);
    expect([shown.titleKey, shown.subtitleKey, shown.action]).toEqual([title, subtitle, "check"]);
  });

  it("keeps the bar below full while running, full on success, and none otherwise", () => {
    expect(presentation(state({ experience: "validating", progress: 1 }), true).progress).toBe(0.99);
    expect(presentation(state({ experience: "transferring", progress: Number.NaN }), true).progress).toBe(0);
    expect(presentation(state({ experience: "success", progress: 0.5 }), true).progress).toBe(1);
    expect(presentation(state({ experience: "failed", progress: 0.5 }), true).progress).toBeNull();
  });

  it("gives the estimate only while transferring, and the versions from the update before the device", () => {
    const running = state({
      experience: "transferring",
      transferETASeconds: 40,
      deviceInfo: firmwareInfo({ firmwareVersion: "1.4.0" }),
      activeUpdate: { fromVersion: "1.3.0", targetVersion: "1.5.0", targetBuild: "12", releaseID: "r1" },
    });
    expect(presentation(running, true)).toMatchObject({ etaSeconds: 40, fromVersion: "1.3.0", targetVersion: "1.5.0" });
    expect(presentation({ ...running, experience: "installing" }, true).etaSeconds).toBeNull();
    const idle = state({ deviceInfo: firmwareInfo({ firmwareVersion: "1.4.0" }) });
    expect(presentation(idle, true)).toMatchObject({ fromVersion: "1.4.0", targetVersion: null });
  });
});
