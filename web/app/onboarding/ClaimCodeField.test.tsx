import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PairingStatus } from "../../cloud/pairing/pairingStatus";
import { OnboardingStore } from "./onboardingStore";
import { ClaimCodeField } from "./ClaimCodeField";

const initial = OnboardingStore.getState();
const status = (paired: boolean): PairingStatus => ({ isPaired: async () => paired, onPairingChanged: () => () => undefined });

async function show(paired: boolean) {
  render(<ClaimCodeField status={status(paired)} />);
  await act(async () => undefined);
}

beforeEach(() => OnboardingStore.setState({ ...initial, selectedLanguage: "en", isLoading: false }, true));
afterEach(() => vi.restoreAllMocks());

describe("the connect step's claim code", () => {
  it("hands the typed code to the setup, which pairs", async () => {
    const pair = vi.spyOn(OnboardingStore, "pairWithClaimCode").mockResolvedValue(false);
    await show(false);
    const field = screen.getByLabelText("I have a claim code") as HTMLInputElement;
    fireEvent.change(field, { target: { value: "qx-test code" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Pair" })));
    expect(pair).toHaveBeenCalledWith("qx-test code");
  });

  it("is locked while the step is busy", async () => {
    await show(false);
    act(() => OnboardingStore.setState({ isLoading: true }));
    const button = screen.getByRole("button", { name: "Pair" }) as HTMLButtonElement;
    expect([button.disabled, button.getAttribute("aria-busy"), (screen.getByLabelText("I have a claim code") as HTMLInputElement).disabled])
      .toEqual([true, "true", true]);
  });

  it("once paired says so instead of asking", async () => {
    await show(true);
    expect(screen.getByText("Qorvex is paired with your account.")).toBeTruthy();
    expect(screen.queryByLabelText("I have a claim code")).toBeNull();
  });
});
