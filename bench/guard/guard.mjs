// The focus guard's cost in the real program: wall time and CPU time of one guard_sample,
// with the accessibility bus absent and (when at-spi2-core is installed) present, and the
// guard's share of one core at one sample per second.
import { existsSync, readFileSync } from "node:fs";
import { CdpSession, callNative, pageLoaded, waitForPage } from "../../tests/e2e/lib/cdp.mjs";
import { sleep, startDisplay, startProgram } from "../../tests/e2e/lib/program.mjs";

const samples = Number(process.env.QORVEX_BENCH_RUNS ?? 200);
const ticks = Number(process.env.QORVEX_BENCH_TICKS ?? 10);
const clockTicks = 100; // USER_HZ on Linux

function cpuSeconds(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / clockTicks;
}

async function measure(label, env) {
  const display = await startDisplay();
  const program = await startProgram({ display: display.display, env });
  try {
    const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
    const page = await CdpSession.open(target);
    await page.waitFor(pageLoaded);
    await callNative(page, "guard_sample", { enabled: ["chrome", "firefox"] });
    const cpuBefore = cpuSeconds(program.proc.pid);
    const started = Date.now();
    for (let i = 0; i < samples; i++) await callNative(page, "guard_sample", { enabled: ["chrome", "firefox"] });
    const wall = (Date.now() - started) / samples;
    const cpu = ((cpuSeconds(program.proc.pid) - cpuBefore) / samples) * 1000;
    const idleBefore = cpuSeconds(program.proc.pid);
    await sleep(ticks * 1000);
    const idleCpu = cpuSeconds(program.proc.pid) - idleBefore;
    const busyBefore = cpuSeconds(program.proc.pid);
    for (let i = 0; i < ticks; i++) {
      await callNative(page, "guard_sample", { enabled: ["chrome", "firefox"] });
      await sleep(1000);
    }
    const share = ((cpuSeconds(program.proc.pid) - busyBefore - idleCpu) / ticks) * 100;
    console.log(
      `${label}: guard_sample ${wall.toFixed(2)} ms wall, ${cpu.toFixed(2)} ms CPU of the program each ` +
        `(${samples} calls); at one sample a second the guard adds ${Math.max(0, share).toFixed(2)} % of one core`,
    );
    page.close();
  } finally {
    await program.stop();
    display.stop();
  }
}

await measure("accessibility bus absent", { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent" });
if (existsSync("/usr/libexec/at-spi-bus-launcher") && process.env.DBUS_SESSION_BUS_ADDRESS) {
  await measure("accessibility bus present", {});
} else {
  console.log("accessibility bus present: run under dbus-run-session with at-spi2-core installed to measure");
}
