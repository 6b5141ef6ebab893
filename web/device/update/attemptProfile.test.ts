import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { asCall } from "../../test/fakeCall";
import { appVersion, sourceCommit, type CommandArgs } from "../../core/bridge";
import { LAST_PROFILE_NAME, OtaProfile, writeAttemptProfile } from "./attemptProfile";

const attempt = "0b7c4c1e-2f4e-4d6a-9a51-7d8e3c2b1a00";
const commit = "4f1d2c3b4a5968778695a4b3c2d1e0f1a2b3c4d5";

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["performance", "setTimeout", "Date"] });
});

afterEach(() => {
  vi.useRealTimers();
});

function profile(windowSize = 1024): OtaProfile {
  return new OtaProfile(windowSize, { randomId: () => attempt, sourceCommit: commit, appVersion: "1.1.4" });
}

function advance(ms: number): void {
  vi.advanceTimersByTime(ms);
}

describe("the profile text", () => {
  it("is the whole record, keys in order, indented by two spaces", () => {
    const p = profile();
    p.bind("rel_1-5-0", "inst-7", "QX-01");
    p.begin("download");
    advance(1200);
    p.end("download");
    p.begin("transfer");
    advance(250);
    p.transferred(1024);
    advance(750);
    p.transferred(4000);
    p.end("transfer");
    p.begin("rebootObservation");
    advance(1800);
    p.end("rebootObservation");
    advance(50);
    expect(p.json("success")).toBe(`{
  "schema": 3,
  "measurement": "host_monotonic",
  "outcome": "success",
  "attemptID": "${attempt}",
  "installation": {
    "releaseID": "rel_1-5-0",
    "installationID": "inst-7",
    "deviceID": "QX-01"
  },
  "desktopSourceCommit": "${commit}",
  "desktopVersion": "1.1.4",
  "platform": "windows",
  "transportMode": "guarded_1kb_window",
  "windowSizeBytes": 1024,
  "stageMilliseconds": {
    "download": 1200,
    "transfer": 1000,
    "rebootObservation": 1800
  },
  "totalMilliseconds": 4050,
  "acknowledgedBytes": 4000,
  "transferKBps": 4
}`);
  });

  it("without a bound installation or any stage has empty objects and no rate", () => {
    const p = profile(384);
    advance(10);
    expect(p.json("failed")).toBe(`{
  "schema": 3,
  "measurement": "host_monotonic",
  "outcome": "failed",
  "attemptID": "${attempt}",
  "installation": {},
  "desktopSourceCommit": "${commit}",
  "desktopVersion": "1.1.4",
  "platform": "windows",
  "transportMode": "legacy_384",
  "windowSizeBytes": 384,
  "stageMilliseconds": {},
  "totalMilliseconds": 10,
  "acknowledgedBytes": 0,
  "transferKBps": null
}`);
  });

  it("takes the build's commit and version and a fresh UUID when not told otherwise", () => {
    const first = JSON.parse(new OtaProfile(1024).json("success")) as Record<string, unknown>;
    const second = new OtaProfile(1024);
    expect(first.desktopSourceCommit).toBe(sourceCommit);
    expect(first.desktopVersion).toBe(appVersion);
    expect(first.attemptID).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(second.attempt).not.toBe(first.attemptID);
  });
});

function stages(p: OtaProfile): Record<string, number> {
  return (JSON.parse(p.json("validating")) as { stageMilliseconds: Record<string, number> }).stageMilliseconds;
}

describe("stage timers", () => {
  it("measures a running transfer up to the call and keeps it running", () => {
    const p = profile();
    p.begin("transfer");
    advance(500);
    p.transferred(2000);
    const early = JSON.parse(p.json("transferring")) as Record<string, unknown>;
    expect(early.stageMilliseconds).toEqual({ transfer: 500 });
    expect(early.transferKBps).toBe(4);
    advance(500);
    p.transferred(3000);
    p.end("transfer");
    const late = JSON.parse(p.json("installing")) as Record<string, unknown>;
    expect(late.stageMilliseconds).toEqual({ transfer: 1000 });
    expect(late.transferKBps).toBe(3);
  });

  it.each<[string, (p: OtaProfile) => void, Record<string, number>]>([
    [
      "a second begin keeps the first start",
      (p) => {
        p.begin("reconnect");
        advance(300);
        p.begin("reconnect");
        advance(200);
        p.end("reconnect");
      },
      { reconnect: 500 },
    ],
    [
      "a stage begun again after its end replaces its duration",
      (p) => {
        p.begin("pendingToValid");
        advance(3000);
        p.end("pendingToValid");
        advance(100);
        p.begin("pendingToValid");
        advance(750);
        p.end("pendingToValid");
      },
      { pendingToValid: 750 },
    ],
    [
      "an end without a begin records nothing",
      (p) => {
        advance(100);
        p.end("heartbeat");
      },
      {},
    ],
    [
      "a second end keeps the first duration",
      (p) => {
        p.begin("validConfirmation");
        advance(40);
        p.end("validConfirmation");
        advance(60);
        p.end("validConfirmation");
      },
      { validConfirmation: 40 },
    ],
    [
      "fractions of a millisecond stay",
      (p) => {
        p.begin("heartbeat");
        advance(0.25);
        p.end("heartbeat");
      },
      { heartbeat: 0.25 },
    ],
  ])("%s", (_name, run, expected) => {
    const p = profile();
    run(p);
    expect(stages(p)).toEqual(expected);
  });

  it.each<[string, number[], number, number | null]>([
    ["the last acknowledged count counts", [1000, 6000], 6000, 6],
    ["a count that is not a number is ignored", [5000, Number.NaN], 5000, 5],
    ["a negative count is ignored", [5000, -1], 5000, 5],
    ["an endless count is ignored", [Number.POSITIVE_INFINITY], 0, 0],
  ])("%s", (_name, counts, bytes, rate) => {
    const p = profile();
    p.begin("transfer");
    advance(1000);
    for (const count of counts) p.transferred(count);
    p.end("transfer");
    const record = JSON.parse(p.json("success")) as Record<string, unknown>;
    expect([record.acknowledgedBytes, record.transferKBps]).toEqual([bytes, rate]);
  });

  it("has no rate for a transfer that took no time", () => {
    const p = profile();
    p.begin("transfer");
    p.transferred(100);
    p.end("transfer");
    expect((JSON.parse(p.json("failed")) as Record<string, unknown>).transferKBps).toBeNull();
  });
});

describe("binding the installation", () => {
  const long = "r".repeat(96);
  it.each<[string, [string, string, string], string | null]>([
    ["plain ids", ["rel-1", "inst_2", "QX-01"], `ota-rel-1-inst_2-${attempt}-profile.json`],
    ["96-character ids", [long, "i", "d"], `ota-${long}-i-${attempt}-profile.json`],
    ["a release id holding a dot", ["rel_1.5.0", "inst-7", "QX-01"], null],
    ["a 97-character installation id", ["rel", "i".repeat(97), "QX-01"], null],
    ["an empty device id", ["rel", "inst", ""], null],
    ["a slash in the device id", ["rel", "inst", "QX/01"], null],
    ["a non-ASCII letter", ["relé", "inst", "QX-01"], null],
  ])("%s", (_name, ids, archive) => {
    const p = profile();
    p.bind(...ids);
    expect(p.archiveName).toBe(archive);
    expect(p.installation).toEqual(
      archive === null ? null : { releaseID: ids[0], installationID: ids[1], deviceID: ids[2] },
    );
  });

  it("keeps the first successful binding", () => {
    const p = profile();
    p.bind("rel.bad", "inst", "QX");
    p.bind("rel-1", "inst-1", "QX-01");
    p.bind("rel-2", "inst-2", "QX-02");
    expect(p.installation).toEqual({ releaseID: "rel-1", installationID: "inst-1", deviceID: "QX-01" });
    expect(p.archiveName).toBe(`ota-rel-1-inst-1-${attempt}-profile.json`);
  });
});

describe("writing the profile", () => {
  // Refuses long names as the program does.
  function program(): { written: Map<string, string>; calls: string[]; run: ReturnType<typeof asCall> } {
    const written = new Map<string, string>();
    const calls: string[] = [];
    const run = asCall((command: string, args?: CommandArgs) => {
      calls.push(command);
      const { name, content } = args as { name: string; content: string };
      if (name.length > 160) return Promise.reject(new Error(`INVALID_NAME: ${name}`));
      written.set(name, content);
      return Promise.resolve(null);
    });
    return { written, calls, run };
  }

  it("writes the last profile and the archive copy with the same text", async () => {
    const { written, calls, run } = program();
    const p = profile();
    p.bind("rel-1", "inst-1", "QX-01");
    p.begin("transfer");
    advance(20);
    writeAttemptProfile(p, "rolledBack", run);
    await Promise.resolve();
    const text = p.json("rolledBack");
    expect(calls).toEqual(["diagnostics_write", "diagnostics_write"]);
    expect([...written]).toEqual([
      [LAST_PROFILE_NAME, text],
      [`ota-rel-1-inst-1-${attempt}-profile.json`, text],
    ]);
  });

  it.each<[string, (p: OtaProfile) => void]>([
    ["a release id holding a dot", (p) => p.bind("rel_1.5.0", "inst-7", "QX-01")],
    ["an archive name over 160 characters", (p) => p.bind("r".repeat(60), "i".repeat(60), "QX-01")],
  ])("with %s only the last profile is kept", async (_name, bind) => {
    const { written, run } = program();
    const p = profile();
    bind(p);
    writeAttemptProfile(p, "failed", run);
    await vi.runAllTimersAsync();
    expect([...written.keys()]).toEqual([LAST_PROFILE_NAME]);
  });

  it("writes nothing without a profile", () => {
    const { calls, run } = program();
    writeAttemptProfile(null, "success", run);
    expect(calls).toEqual([]);
  });

  it.each<[string, () => Promise<unknown>]>([
    ["a refused write", () => Promise.reject(new Error("FILE_WRITE_FAILED: disk full"))],
    [
      "a runner that throws at once",
      () => {
        throw new Error("no bridge");
      },
    ],
    ["a write that never ends", () => new Promise(() => undefined)],
  ])("returns at once and stays quiet with %s", async (_name, answer) => {
    const p = profile();
    p.bind("rel-1", "inst-1", "QX-01");
    const run = vi.fn(answer);
    expect(() => writeAttemptProfile(p, "failed", asCall(run))).not.toThrow();
    await vi.runAllTimersAsync();
    expect(run).toHaveBeenCalledTimes(2);
  });
});
