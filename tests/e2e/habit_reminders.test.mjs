// Habit reminders of the real program with the emulated device. The program runs without a
// desktop session bus, so a reminder cannot go out as a desktop notification here: every
// reminder that the program records as delivered must have reached the device.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { CdpSession, waitForPage } from "./lib/cdp.mjs";
import { emulatorPath, startDevice } from "./lib/device.mjs";
import { sleep, startDisplay, startProgram } from "./lib/program.mjs";
import { completeSetup, storeFolder } from "./lib/setup.mjs";
import { stopAll } from "./lib/teardown.mjs";

const mainUrl = "qorvex://localhost/index.html";
const configurationsKey = "qorvex.native.habit.configurations.v1";
// The device is connected within a few auto-connection ticks; a reminder that failed at the
// start is tried again 30 s later.
const deliveredWithinMs = 60000;

// Drinking water is due since an hour; the other habits are off.
function habitsDueAtStart(home) {
  const now = Date.now();
  const habit = (id, enabled) => ({
    id,
    enabled,
    dailyTarget: 8,
    reminderIntervalMinutes: 30,
    completedToday: 0,
    lastReminderAt: null,
    lastCompletedAt: null,
    createdAt: now - 2 * 3600_000,
    updatedAt: now - 3600_000,
  });
  const configurations = [habit("drink_water", true), habit("read_books", false), habit("walking", false)];
  writeFileSync(join(storeFolder(home), `${configurationsKey}.json`), JSON.stringify(configurations));
}

function lastReminderAt(home) {
  const file = join(storeFolder(home), `${configurationsKey}.json`);
  if (!existsSync(file)) return null;
  try {
    return JSON.parse(readFileSync(file, "utf8")).find((entry) => entry.id === "drink_water")?.lastReminderAt ?? null;
  } catch {
    return null;
  }
}

describe("a reminder due when the program starts", { skip: existsSync(emulatorPath) ? false : "the device emulator is not built" }, () => {
  const run = {};
  before(async () => {
    run.home = mkdtempSync(join(tmpdir(), "qorvex-home-"));
    completeSetup(run.home);
    habitsDueAtStart(run.home);
    run.screen = await startDisplay();
    run.device = await startDevice();
    run.program = await startProgram({
      display: run.screen.display,
      home: run.home,
      env: { ...run.device.env, DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" },
    });
    run.page = await CdpSession.open(await waitForPage(run.program.debugPort, (t) => t.url === mainUrl));
  });
  after(() => stopAll({ page: run.page, program: run.program, device: run.device, display: run.screen, folder: run.home }));

  it("is recorded as delivered only once the device has its line", { timeout: deliveredWithinMs + 20000 }, async () => {
    const deadline = Date.now() + deliveredWithinMs;
    let delivered = null;
    while (Date.now() < deadline && delivered === null) {
      delivered = lastReminderAt(run.home);
      if (delivered === null) await sleep(200);
    }
    assert.notEqual(delivered, null, `not delivered within ${deliveredWithinMs} ms; the device has ${run.device.lines().join(", ")}`);
    // The device writes down a line as it arrives, before it answers.
    assert.ok(run.device.lines().includes("QORVEX:DRINK_WATER"), `recorded as delivered, but the device has ${run.device.lines().join(", ")}`);
  });
});
