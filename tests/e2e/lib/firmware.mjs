// What a firmware update of the real program needs around it: the fake cloud with a signed
// image on offer, the device emulator on a pseudo-terminal, and a way to reach the page's
// device session and firmware updater over DevTools.
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { repoRoot, sleep } from "./program.mjs";

const fakeCloudDir = join(repoRoot, "tests/tools/fake-cloud");
export const testSigningKey = join(fakeCloudDir, "test-signing-key.pem");

function buildDir() {
  if (process.env.BUILD) return process.env.BUILD;
  return process.env.QORVEX_PROGRAM ? dirname(process.env.QORVEX_PROGRAM) : join(repoRoot, "build");
}

export const emulatorPath = join(buildDir(), "tests/tools/device-emulator/qorvex-device-emulator");

// The firmware key the program was built to trust, from the build's cache; null when unknown.
export function programFirmwareKey() {
  const cache = join(buildDir(), "CMakeCache.txt");
  if (!existsSync(cache)) return null;
  return readFileSync(cache, "utf8").match(/^QORVEX_FIRMWARE_PUBLIC_KEY:STRING=(.*)$/m)?.[1] ?? null;
}

// Writes a signed image with the committed test key and returns its release facts.
export function makeImage(imagesDir, { version, build, size }) {
  const run = spawnSync(
    process.execPath,
    [join(fakeCloudDir, "make-image.mjs"), "--images", imagesDir, "--key", testSigningKey, "--version", version,
      "--build", String(build), "--size", String(size)],
    { encoding: "utf8" },
  );
  if (run.status !== 0) throw new Error(`make-image failed: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// Starts a child that prints "READY ..." once it serves; resolves to {proc, words, stop}.
function startReady(command, args, what) {
  const proc = spawn(command, args, { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what} did not start: ${output}`)), 20000);
    const seen = (chunk) => {
      output += chunk;
      const line = output.split("\n").find((l) => l.startsWith("READY "));
      if (!line) return;
      clearTimeout(timer);
      resolve({
        proc,
        words: line.split(" ").slice(1),
        output: () => output,
        stop: () => {
          if (proc.exitCode === null) proc.kill("SIGTERM");
        },
      });
    };
    proc.stdout.on("data", seen);
    proc.stderr.on("data", (chunk) => (output += chunk));
    proc.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`${what} exited (${code}): ${output}`));
    });
  });
}

export async function startFakeCloud(stateDir) {
  mkdirSync(stateDir, { recursive: true });
  const server = await startReady(process.execPath, [join(fakeCloudDir, "server.mjs"), "--state-dir", stateDir], "the fake cloud");
  const [url, caFile] = server.words;
  const ca = readFileSync(caFile);
  // node's fetch takes no CA of its own; the test talks to its server over node:https.
  const { request } = await import("node:https");
  const send = (method, path, body) =>
    new Promise((resolve, reject) => {
      const req = request(url + path, { method, ca, headers: { "content-type": "application/json" } }, (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => resolve(JSON.parse(text)));
      });
      req.on("error", reject);
      if (body !== undefined) req.write(JSON.stringify(body));
      req.end();
    });
  return {
    url,
    caFile,
    imagesDir: join(stateDir, "images"),
    offer: (release) => send("PUT", "/test/firmware/release", release),
    reports: () => send("GET", "/test/firmware/reports"),
    stop: () => server.stop(),
  };
}

export async function startEmulator(dir, knobs = []) {
  mkdirSync(dir, { recursive: true });
  const portsFile = join(dir, "ports.json");
  const device = await startReady(
    emulatorPath,
    ["--link", join(dir, "qorvex-device"), "--ports-file", portsFile, ...knobs],
    "the device emulator",
  );
  return { portsFile, path: device.words[0], stop: () => device.stop(), output: device.output };
}

// A remote handle on the one object of the page for which `test` (the source of a function
// of one object) holds. The page's modules keep the device session and the updater to
// themselves; the heap does not.
export async function findPageObject(session, test) {
  const { result: proto } = await session.send("Runtime.evaluate", { expression: "Object.prototype" });
  const { objects } = await session.send("Runtime.queryObjects", { prototypeObjectId: proto.objectId });
  const { result } = await session.send("Runtime.callFunctionOn", {
    objectId: objects.objectId,
    functionDeclaration: `function () { return this.find(${test}) ?? null; }`,
  });
  if (!result.objectId) throw new Error(`no object of the page passes ${test}`);
  return result.objectId;
}

// Calls `fn` (a function's source) with the object as `this`; returns its value (awaited).
export async function callOn(session, objectId, fn) {
  const { result, exceptionDetails } = await session.send("Runtime.callFunctionOn", {
    objectId,
    functionDeclaration: fn,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`page threw: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}

export async function waitOn(session, objectId, fn, what, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await callOn(session, objectId, fn);
    if (last?.done) return last;
    await sleep(250);
  }
  throw new Error(`${what} within ${timeoutMs} ms; last: ${JSON.stringify(last)}`);
}
