import { describe, expect, it } from "vitest";
import { SerialError } from "../serialErrors";
import { cloudError } from "./testUpdater";
import { FirmwareUpdateError } from "../updateErrors";
import { asUpdateError } from "./updateFailures";

describe("turning a failure into an update error", () => {
  it.each<[string, unknown, string, string]>([
    ["an update error", new FirmwareUpdateError("verifyFailed", "sha"), "verifyFailed", "sha"],
    ["an unreachable cloud", cloudError("unavailable", "NETWORK"), "networkUnavailable", ""],
    ["a refusal", cloudError("rejected", "RELEASE_PAUSED"), "cloudRejected", "RELEASE_PAUSED"],
    ["a missing credential", cloudError("credentialMissing"), "cloudRejected", "CREDENTIAL_MISSING"],
    ["a device that cannot prove", cloudError("hardwareProofUnavailable"), "cloudRejected", "HARDWARE_PROOF_UNAVAILABLE"],
    ["a cloud answer that is not understood", cloudError("invalidResponse"), "cloudRejected", "INVALID_CLOUD_RESPONSE"],
    ["a lost link", new SerialError("NOT_CONNECTED", "Serial device is not connected."), "deviceNotConnected", ""],
    ["a native error text", "READ_FAILED: Input/output error", "flashFailed", "READ_FAILED: Input/output error"],
    ["an object that only looks like a cloud error", { kind: "unavailable", message: "odd" }, "flashFailed", "[object Object]"],
  ])("%s", (_case, failure, kind, detail) => {
    expect(asUpdateError(failure)).toMatchObject({ kind, detail });
  });
});
