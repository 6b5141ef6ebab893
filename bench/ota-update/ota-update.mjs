// A whole firmware update of a 3 MiB image in the real program, against the device emulator
// at the serial line's real speed (11,520 bytes/s each way) and the fake cloud: wall time
// from "update" to success, against the protocol's best case, and the share spent outside
// the transfer (the check, the download, the preparation, the restart and the post-boot
// check). Runs the program the tests build to trust the test firmware key (see
// tests/e2e/lib/firmware.mjs).
import { existsSync } from "node:fs";
import { callOn, connectAndCheck, testKeyProgramPath, updateRun, updateUntil } from "../../tests/e2e/lib/firmware.mjs";

const imageSize = 3 * 1024 * 1024;
const chunk = 384;
const lineBytesPerSecond = 11520;

// The bytes on the wire for the image alone at window 1024: every chunk line out and its
// acknowledgement back, with no pause but the line's own speed.
function bestCaseSeconds() {
  let out = 0;
  let back = 0;
  for (let offset = 0; offset < imageSize; offset += chunk) {
    const data = Math.min(chunk, imageSize - offset);
    out += `QORVEX:OTA_CHUNK:${offset}:`.length + Math.ceil(data / 3) * 4 + 1;
    back += `QORVEX:OTA_ACK:${offset + data}\r\n`.length;
  }
  // Both directions run at once; the longer one bounds the transfer.
  return Math.max(out, back) / lineBytesPerSecond;
}

if (!existsSync(testKeyProgramPath)) {
  console.log(`ota-update: skipped, the test-key program is not built (${testKeyProgramPath})`);
  process.exit(0);
}

const run = await updateRun(["--throttle", "--begin", "ready"], { imageSize });
try {
  const updater = await connectAndCheck(run);
  const started = Date.now();
  const end = await updateUntil(run, updater, ["success", "failed", "rolledBack", "deviceDisconnected"], 30 * 60_000);
  const wall = (Date.now() - started) / 1000;
  if (end.experience !== "success") throw new Error(`the update ended in ${end.experience}: ${end.error}`);
  const profile = JSON.parse(await callOn(run.page, updater, "function () { return this.profile.json('success'); }"));
  const transfer = (profile.stageMilliseconds.transfer ?? 0) / 1000;
  const best = bestCaseSeconds();
  console.log(`3 MiB update, window ${profile.windowSizeBytes}: ${wall.toFixed(1)} s from "update" to success`);
  console.log(`  protocol's best case for the image: ${best.toFixed(1)} s (${((wall / best) * 100).toFixed(0)} % of it taken)`);
  console.log(`  transfer stage: ${transfer.toFixed(1)} s at ${profile.transferKBps?.toFixed(2)} kB/s`);
  console.log(`  outside the transfer: ${(wall - transfer).toFixed(1)} s (${(((wall - transfer) / wall) * 100).toFixed(1)} % of the whole)`);
  for (const [stage, ms] of Object.entries(profile.stageMilliseconds)) console.log(`    ${stage}: ${(ms / 1000).toFixed(2)} s`);
} finally {
  await run.stop();
}
