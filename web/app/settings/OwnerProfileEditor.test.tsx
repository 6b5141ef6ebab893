import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { profileHarness } from "../../cloud/profile/testProfile";
import type { ProfileState, ProfileStatus } from "../../cloud/profile/profileSync";
import { createStore } from "../../shared/kit/store";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { OwnerProfileEditor } from "./OwnerProfileEditor";
import { SettingsOwners } from "./settingsOwners";

const owners = { ...SettingsOwners };
let recorded: ReturnType<typeof vi.fn>;

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  recorded = vi.fn(() => Promise.resolve(true));
  SettingsOwners.recordFullName = recorded;
});

afterEach(() => {
  Object.assign(SettingsOwners, owners);
});

const field = () => screen.getByRole("textbox", { name: "Full name" }) as HTMLInputElement;
const saveButton = () => screen.getByRole("button", { name: "Save name" }) as HTMLButtonElement;

async function showWith(harness: ReturnType<typeof profileHarness>) {
  SettingsOwners.profile = harness.sync;
  render(<OwnerProfileEditor />);
  await act(async () => undefined);
}

describe("the owner-profile editor", () => {
  it("saves only by its button or Enter, trimmed, and records the name in the setup", async () => {
    const harness = profileHarness();
    await showWith(harness);
    fireEvent.change(field(), { target: { value: "  Aziza Karimova  " } });
    expect(harness.state().fullName).toBe("");
    await act(async () => fireEvent.click(saveButton()));
    await waitFor(() => expect(recorded).toHaveBeenCalled());
    expect(harness.state()).toMatchObject({ fullName: "Aziza Karimova", status: "local" });
    expect(field().value).toBe("Aziza Karimova");
    expect(recorded).toHaveBeenCalledWith("Aziza Karimova");
    expect(screen.getByText("Saved on this PC and waiting for pairing.")).toBeTruthy();

    fireEvent.change(field(), { target: { value: "Aziza K." } });
    await act(async () => fireEvent.keyDown(field(), { key: "Enter" }));
    await waitFor(() => expect(recorded).toHaveBeenCalledWith("Aziza K."));
    expect(harness.state().fullName).toBe("Aziza K.");
  });

  it.each([
    ["a tab", "Ann\tLee"],
    ["121 letters", "a".repeat(121)],
    ["only blanks", "   "],
  ])("refuses a name with %s: the button is disabled and Enter says why, keeping the stored name", async (_name, text) => {
    const harness = profileHarness();
    await harness.sync.save("Kept Name");
    await showWith(harness);
    fireEvent.change(field(), { target: { value: text } });
    expect(saveButton().disabled).toBe(true);
    await act(async () => fireEvent.keyDown(field(), { key: "Enter" }));
    await waitFor(() => expect(field().getAttribute("aria-invalid")).toBe("true"));
    expect(screen.getByText("Enter 1-120 characters without control characters.")).toBeTruthy();
    expect(field().getAttribute("aria-invalid")).toBe("true");
    expect(harness.state().fullName).toBe("Kept Name");
    expect(recorded).not.toHaveBeenCalled();
  });

  it("follows the stored name until the user types, and starts over on a new pairing", async () => {
    const harness = profileHarness();
    Object.assign(harness.server, { fullName: "Server Name", profileRevision: 2 });
    harness.serve();
    await showWith(harness);
    await act(() => harness.sync.save("From Setup"));
    expect(field().value).toBe("From Setup");
    fireEvent.change(field(), { target: { value: "Typing" } });
    await act(() => harness.sync.save("Elsewhere"));
    expect(field().value).toBe("Typing");
    // Pairing changes the scope: the field shows that pairing's name, the server's.
    harness.paired();
    await act(() => harness.sync.synchronize());
    expect(harness.state()).toMatchObject({ fullName: "Server Name", status: "synced" });
    expect(field().value).toBe("Server Name");
  });
});

describe("the profile's status line", () => {
  function stubProfile(status: ProfileStatus) {
    const store = createStore<ProfileState>(() => ({ fullName: "Ann", status, serverName: null, scope: "s" }));
    return {
      store,
      refreshSession: vi.fn(() => Promise.resolve()),
      save: vi.fn(() => Promise.resolve(true)),
      retry: vi.fn(() => Promise.resolve()),
      acceptServerVersion: vi.fn(() => Promise.resolve()),
      synchronize: vi.fn(() => Promise.resolve()),
    };
  }

  it.each([
    { status: "synced", text: "Synced with Qorvex Cloud.", retry: false, useServer: false },
    { status: "pending", text: "Waiting to sync. Your local edit is preserved.", retry: true, useServer: false },
    { status: "failed", text: "Sync paused. Your local edit is preserved.", retry: true, useServer: false },
    { status: "signInRequired", text: /pairing authorization/, retry: true, useServer: false },
    { status: "serverUpgradeRequired", text: /server needs an update/, retry: true, useServer: false },
    { status: "conflict", text: /newer profile exists/, retry: false, useServer: true },
  ] as const)("$status: its text, and the retry or server-name button where it helps", async ({ status, text, retry, useServer }) => {
    const profile = stubProfile(status);
    SettingsOwners.profile = profile;
    render(<OwnerProfileEditor />);
    await act(async () => undefined);
    expect(profile.refreshSession).toHaveBeenCalled();
    expect(screen.getByText(text)).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Retry" }) !== null).toBe(retry);
    expect(screen.queryByRole("button", { name: "Use the server's name" }) !== null).toBe(useServer);
    if (retry) await act(async () => fireEvent.click(screen.getByRole("button", { name: "Retry" })));
    if (useServer) await act(async () => fireEvent.click(screen.getByRole("button", { name: "Use the server's name" })));
    expect(profile.retry).toHaveBeenCalledTimes(retry ? 1 : 0);
    expect(profile.acceptServerVersion).toHaveBeenCalledTimes(useServer ? 1 : 0);
  });

  it("disables saving while a sync runs", async () => {
    SettingsOwners.profile = stubProfile("syncing");
    render(<OwnerProfileEditor />);
    await act(async () => undefined);
    expect(saveButton().disabled).toBe(true);
    expect(screen.getByText("Syncing...")).toBeTruthy();
  });
});
