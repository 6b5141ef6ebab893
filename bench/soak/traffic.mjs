// What a round of the soak sends over the web channel, by command: the number of messages and
// their bytes. A long document sent whole (or a change written as megabytes of edits) shows
// here as a command whose bytes grow with the data, and such messages leave the page's
// renderer with large blocks of memory it keeps after they are freed.
//
//   QORVEX_TRAFFIC_ROUNDS  rounds counted after a first one that is not (default 2)
import { rmSync } from "node:fs";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";
import { CdpSession, mainPageStarted, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { writeProfile } from "../scale/profiles.mjs";
import { oneRound } from "./round.mjs";

const rounds = Number(process.env.QORVEX_TRAFFIC_ROUNDS ?? 2);

// Counts each message the page's channel sends: a call's command, or the kind of message.
const COUNT = `(() => {
  const transport = window.qt.webChannelTransport;
  const send = transport.send.bind(transport);
  window.__traffic = {};
  transport.send = (message) => {
    let kind = "other";
    try {
      const data = JSON.parse(message);
      kind = Array.isArray(data.args) && typeof data.args[1] === "string" ? data.args[1] : "type " + data.type;
    } catch {
      // not JSON: counted as "other"
    }
    const entry = (window.__traffic[kind] ??= { messages: 0, bytes: 0 });
    entry.messages += 1;
    entry.bytes += message.length;
    return send(message);
  };
  return true;
})()`;

const display = await startDisplay();
const home = writeProfile({ tasks: 2000, notes: 200, days: 60 });
const program = await startProgram({ display: display.display, home });
try {
  const target = await waitForPage(program.debugPort, (t) => t.url.startsWith("qorvex://localhost/index.html"), 120000);
  const main = await CdpSession.open(target);
  await main.waitFor(mainPageStarted, 120000);
  // The start's own work is over, and each page's first visit made, before counting.
  await sleep(5000);
  await oneRound({ main, mainId: target.id, program, round: 1 });
  await main.evaluate(COUNT);
  for (let round = 2; round <= rounds + 1; round++) await oneRound({ main, mainId: target.id, program, round });
  await sleep(3000);
  const traffic = Object.entries(await main.evaluate("window.__traffic")).sort((a, b) => b[1].bytes - a[1].bytes);
  console.log(`sent over the web channel in ${rounds} rounds, 2,000 tasks:`);
  for (const [kind, { messages, bytes }] of traffic) console.log(`  ${kind.padEnd(28)}${String(messages).padStart(6)} messages ${(bytes / 1024).toFixed(1).padStart(10)} KiB`);
  main.close();
} finally {
  await program.stop();
  display.stop();
  rmSync(home, { recursive: true, force: true });
}
