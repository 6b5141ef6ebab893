import { afterEach, describe, expect, it, vi } from "vitest";
import { cloudErrorText } from "../../shared/cloudError";
import { translate } from "../../shared/texts/textTable";
import { claimDevice } from "./claimDevice";
import { checkPairingGuard, installPairingGuard, previewPairingGuard } from "./pairingGuard";
import { pairingHarness } from "./testPairing";

const english = (key: string) => translate("en", key);

afterEach(() => installPairingGuard(null));

describe("the preview's pairing guard", () => {
  it.each<[string, boolean, boolean, string | null, string | null]>([
    ["a practice device", true, true, "PAIRING_PRACTICE_DEVICE", "The practice device cannot be paired with Qorvex Cloud. Connect your Qorvex over USB, or choose Connect later."],
    ["a pairing the user declines", false, false, "PAIRING_DECLINED", "The browser preview was not paired and the pairing code was not used. Connect Qorvex in the desktop app, or choose Connect later."],
    ["a pairing the user confirms", false, true, null, null],
  ])("%s", async (_case, practice, answer, code, text) => {
    const confirm = vi.fn(() => Promise.resolve(answer));
    installPairingGuard(previewPairingGuard(() => practice, confirm, english));
    const error = await checkPairingGuard().then(() => null, (e: unknown) => e);
    expect(error === null ? null : (error as { code: string }).code).toBe(code);
    if (text) expect(cloudErrorText(error, "onb.err.pairing", english)).toBe(text);
    expect(confirm).toHaveBeenCalledTimes(practice ? 0 : 1);
    if (!practice) {
      expect(confirm).toHaveBeenCalledWith({
        title: "Pair Qorvex with this browser?",
        message: english("preview.pair.message"),
        confirmLabel: "Pair in browser",
        cancelLabel: english("common.cancel"),
      });
    }
  });

  it("stops a pairing before anything is asked or stored", async () => {
    const { cloud, vault, env, prove } = pairingHarness();
    installPairingGuard(previewPairingGuard(() => false, () => Promise.resolve(false), english));
    await expect(claimDevice("QX-0042", "CODE", null, prove, env)).rejects.toMatchObject({ code: "PAIRING_DECLINED" });
    expect(cloud.requests).toEqual([]);
    expect(vault.secrets.size).toBe(0);
  });
});
