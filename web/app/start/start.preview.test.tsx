// The start sequence in a plain browser, answered by the preview backend.
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { fakeStartServices } from "../../test/fakeStartServices";
import type { StartServices } from "../../shared/feature/startServices";

let commands: string[];

beforeEach(() => {
  // setImmediate stays real: the loading of modules needs it.
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "requestAnimationFrame", "Date"] });
  window.localStorage.clear();
  document.body.innerHTML = '<div id="root"></div>';
  commands = [];
  vi.spyOn(console, "debug").mockImplementation((first: unknown) => {
    if (typeof first === "string" && first.startsWith("[preview] ")) commands.push(first.slice(10));
  });
});

afterEach(() => {
  window.history.replaceState(null, "", "/");
  vi.restoreAllMocks();
});

async function runFresh(services: StartServices): Promise<void> {
  vi.resetModules();
  const { start } = await import("./start");
  // Loaded here, the backend is at hand when the bridge asks for it.
  await import("../../core/preview/backend");
  await act(async () => {
    let finished = false;
    const done = start(services).finally(() => (finished = true));
    // The preview backend is loaded from disk, which takes real time (most of a minute on a
    // busy machine); frames are fake.
    const giveUpAt = performance.now() + 90_000;
    while (!finished && performance.now() < giveUpAt) {
      await new Promise((resolve) => setImmediate(resolve));
      await vi.advanceTimersByTimeAsync(16);
    }
    await done;
  });
}

// Each case loads the start and every module it reaches afresh: seconds alone, a minute and
// more on a busy machine.
describe("start in a plain browser", { timeout: 120_000 }, () => {
  it("completes onboarding at once for an address with the key app", async () => {
    window.history.replaceState(null, "", "/?app");
    const fake = fakeStartServices({ currentStep: "userName" });
    await runFresh(fake.services);
    expect(fake.services.onboarding!.complete).toHaveBeenCalledTimes(1);
    expect(fake.spy("guard.start")).toHaveBeenCalled();
  });

  it("leaves onboarding alone without the key, and installs the preview pairing guard", async () => {
    const fake = fakeStartServices({ currentStep: "userName" });
    await runFresh(fake.services);
    expect(fake.services.onboarding!.complete).not.toHaveBeenCalled();
    expect(fake.spy("previewPairingGuard.install")).toHaveBeenCalledTimes(1);
  });

  it("sends no program events, and reports ready to the preview", async () => {
    const fake = fakeStartServices();
    await runFresh(fake.services);
    // the setup's screen shown once drawn, then ready
    expect(commands).toEqual(["kv_load_all", "app_frame_drawn", "app_ready"]);
  });
});
