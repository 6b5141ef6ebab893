import { describe, expect, it } from "vitest";
import { CloudError, cloudErrorText } from "./cloudError";
import { translate } from "./texts/textTable";

const english = (key: string) => translate("en", key);

describe("cloudErrorText", () => {
  it.each<[string, unknown, string]>([
    ["not a cloud error", new Error("boom"), "Qorvex did not complete secure pairing."],
    ["a thrown text", "NETWORK: timeout", "Qorvex did not complete secure pairing."],
    ["invalidResponse", new CloudError("invalidResponse"), "Qorvex Cloud returned an invalid response."],
    ["unavailable, whatever its message", new CloudError("unavailable", "NETWORK", "NETWORK: timeout"), "Could not reach Qorvex Cloud."],
    ["hardwareProofUnavailable", new CloudError("hardwareProofUnavailable"), "The device does not support secure pairing. A firmware update is needed."],
    ["credentialMissing", new CloudError("credentialMissing"), "The Qorvex pairing credential was not found."],
    ["rejected with a text key", new CloudError("rejected", "CLAIM_RETRY_MISMATCH", "cloud.retryMismatch"),
      "A pairing request for another device or code is stored. Type the claim code again to start a new one, or unpair the device in Settings."],
    ["rejected with the cloud's own text", new CloudError("rejected", "CLAIM_CODE_USED", "Kod ishlatilgan."), "Kod ishlatilgan."],
    ["rejected without a message", new CloudError("rejected", "X"), "Qorvex Cloud rejected the request."],
    ["rejected with an empty message", new CloudError("rejected", "X", ""), "Qorvex Cloud rejected the request."],
  ])("%s", (_case, error, text) => {
    expect(cloudErrorText(error, "onb.err.pairing", english)).toBe(text);
  });
});
