import { describe, expect, it, vi } from "vitest";
import { asCall } from "../../test/fakeCall";
import { createAutostartSync } from "./autostartSync";

type Answer = unknown | Error;

function harness(answers: Record<string, Answer | Answer[]>, { isDesktop = true, launchAtLogin = false } = {}) {
  const stored: Array<[boolean, boolean]> = [];
  const state = { launchAtLogin };
  const call = vi.fn(async (command: string) => {
    const entry = answers[command];
    const answer = Array.isArray(entry) ? entry.shift() : entry;
    if (answer instanceof Error) throw answer.message;
    return answer ?? null;
  });
  const sync = createAutostartSync({
    call: asCall(call),
    isDesktop,
    settings: {
      getState: () => state,
      setLaunchAtLogin: (enabled, failed = false) => {
        state.launchAtLogin = enabled;
        stored.push([enabled, failed]);
      },
    },
  });
  return { sync, stored, call };
}

describe("AutostartSync.sync", () => {
  it.each([
    [true, false, [[true, false]]],
    [false, true, [[false, false]]],
    [true, true, []],
    [new Error("no session bus"), true, []],
  ])("system %s, setting %s: stores %j", async (system, setting, stored) => {
    const h = harness({ "autostart:is_enabled": system }, { launchAtLogin: setting });
    await h.sync.sync();
    expect(h.stored).toEqual(stored);
  });

  it("asks nothing in a plain browser", async () => {
    const h = harness({ "autostart:is_enabled": true }, { isDesktop: false });
    await h.sync.sync();
    expect(h.call).not.toHaveBeenCalled();
  });
});

describe("AutostartSync.set", () => {
  it.each<[string, boolean, Record<string, Answer>, [boolean, boolean]]>([
    ["turned on", true, { "autostart:enable": null, "autostart:is_enabled": true }, [true, false]],
    ["turned off", false, { "autostart:disable": null, "autostart:is_enabled": false }, [false, false]],
    ["on but the system stays off", true, { "autostart:enable": null, "autostart:is_enabled": false }, [false, true]],
    ["on but enabling fails", true, { "autostart:enable": new Error("denied") }, [false, true]],
    ["off but reading back fails", false, { "autostart:disable": null, "autostart:is_enabled": new Error("x") }, [true, true]],
  ])("%s: stores %j", async (_case, wanted, answers, stored) => {
    const h = harness(answers);
    await h.sync.set(wanted);
    expect(h.stored).toEqual([stored]);
  });

  it("only stores the setting in a plain browser", async () => {
    const h = harness({}, { isDesktop: false });
    await h.sync.set(true);
    expect(h.call).not.toHaveBeenCalled();
    expect(h.stored).toEqual([[true, false]]);
  });
});
