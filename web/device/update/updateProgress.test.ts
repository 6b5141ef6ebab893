import { describe, expect, it } from "vitest";
import { advanceProgress, isChecking, isUpdating, progressFraction, type FirmwareExperience } from "./updateProgress";

describe("isUpdating and isChecking", () => {
  it.each<[FirmwareExperience, boolean, boolean]>([
    ["deviceDisconnected", false, false],
    ["checking", false, true],
    ["upToDate", false, false],
    ["updateAvailable", false, false],
    ["downloading", true, false],
    ["verifying", true, false],
    ["preparingDevice", true, false],
    ["transferring", true, false],
    ["installing", true, false],
    ["restarting", true, false],
    ["reconnecting", true, false],
    ["validating", true, false],
    ["success", false, false],
    ["rolledBack", false, false],
    ["networkUnavailable", false, false],
    ["unsupportedHardware", false, false],
    ["failed", false, false],
  ])("%s", (experience, updating, checking) => {
    expect(isUpdating({ experience })).toBe(updating);
    expect(isChecking({ experience })).toBe(checking);
  });
});

describe("progressFraction", () => {
  it.each<[FirmwareExperience, number | null, number]>([
    ["downloading", 0.5, 0.015],
    ["downloading", null, 0],
    ["verifying", 0.7, 0.03],
    ["preparingDevice", null, 0.04],
    ["transferring", 0.5, 0.45],
    ["transferring", 2, 0.85],
    ["transferring", null, 0.05],
    ["transferring", -1, 0.05],
    ["transferring", Number.NaN, 0.05],
    ["transferring", Number.POSITIVE_INFINITY, 0.05],
    ["installing", null, 0.85],
    ["restarting", null, 0.95],
    ["reconnecting", null, 0.97],
    ["validating", null, 0.98],
    ["success", null, 1],
    ["upToDate", null, 1],
    ["checking", 0.5, 0],
    ["failed", 1, 0],
  ])("%s at %s", (experience, phase, expected) => {
    expect(progressFraction(experience, phase)).toBeCloseTo(expected, 10);
  });
});

describe("advanceProgress", () => {
  it.each<[number, FirmwareExperience, number | null, number]>([
    [0.9, "restarting", null, 0.95],
    [0.97, "installing", null, 0.97],
    [0, "transferring", 0.25, 0.25],
    [0.5, "downloading", 1, 0.5],
    [Number.NaN, "verifying", null, 0.03],
    [1.5, "checking", null, 1],
    [-2, "checking", null, 0],
  ])("from %s to %s", (current, experience, phase, expected) => {
    expect(advanceProgress(current, experience, phase)).toBeCloseTo(expected, 10);
  });
});
