// The dispatch test tool: the program's dispatcher and state without windows, one JSON
// request per line in, one answer per line out, in order.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { createPublicKey, verify } from "node:crypto";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot } from "./lib/program.mjs";

const tool = process.env.QORVEX_DISPATCH ?? join(repoRoot, "build", "tests", "qorvex-dispatch");

function run(requests) {
  const home = mkdtempSync(join(tmpdir(), "qorvex-dispatch-"));
  try {
    const out = spawnSync(tool, [], {
      input: requests.map((r) => (typeof r === "string" ? r : JSON.stringify(r))).join("\n") + "\n",
      env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "config"), XDG_DATA_HOME: join(home, "data") },
      encoding: "utf8",
      timeout: 30000,
    });
    assert.equal(out.status, 0, out.stderr);
    return out.stdout.trim().split("\n").map((line) => JSON.parse(line));
  } finally {
    rmSync(home, { recursive: true, force: true });
  }
}

test("answers each request in order with the real commands", () => {
  const answers = run([
    { cmd: "kv_set", args: { key: "qorvex.native.a.v1", value: "[1]" } },
    { cmd: "kv_load_all" },
    { cmd: "sha256_hex", args: { text: "abc" } },
    { cmd: "vault_write", args: { name: "pairing-credential", text: "t" } },
    { cmd: "vault_read", args: { name: "pairing-credential" } },
    { cmd: "serial_status" },
    { cmd: "app_ready" },
    { cmd: "Kv_set" },
    "not json",
    { cmd: "kv_set", args: { key: "x" } },
  ]);
  assert.deepEqual(answers.slice(0, 5), [
    { ok: null },
    { ok: { "qorvex.native.a.v1": "[1]" } },
    { ok: "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad" },
    { ok: null },
    { ok: "t" },
  ]);
  assert.equal(answers[5].ok.connected, false);
  assert.deepEqual(answers.slice(6), [
    { error: "NOT_AVAILABLE: app_ready needs the desktop program" },
    { error: "Command Kv_set not found" },
    { error: 'invalid request: expected {"cmd": name, "args": {...}}' },
    { error: "invalid args `value` for command `kv_set`: command kv_set missing required key value" },
  ]);
});

test("creates the installation identity once and signs with it", () => {
  const [before, identity, again, existing, signed, noPayload] = run([
    { cmd: "identity_existing_id" },
    { cmd: "identity_current" },
    { cmd: "identity_current" },
    { cmd: "identity_existing_id" },
    { cmd: "identity_sign", args: { payload: "pairing claim" } },
    { cmd: "identity_sign" },
  ]);
  assert.deepEqual(before, { ok: null });
  assert.match(identity.ok.id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  assert.equal(identity.ok.publicKey.length, 124);
  assert.deepEqual(again, identity);
  assert.deepEqual(existing, { ok: identity.ok.id });
  const key = createPublicKey({ key: Buffer.from(identity.ok.publicKey, "base64"), format: "der", type: "spki" });
  assert.equal(verify("sha256", Buffer.from("pairing claim"), key, Buffer.from(signed.ok, "base64")), true);
  assert.deepEqual(noPayload, {
    error: "invalid args `payload` for command `identity_sign`: command identity_sign missing required key payload",
  });
});

test("checks an HTTPS request before it leaves", () => {
  const answers = run([
    { cmd: "http_request", args: { request: { method: "GET", url: "http://127.0.0.1/" } } },
    { cmd: "http_request", args: { request: { method: "G T", url: "https://127.0.0.1/" } } },
    { cmd: "http_request", args: { request: { url: "https://127.0.0.1/" } } },
  ]);
  assert.deepEqual(answers, [
    { error: "INSECURE_URL" },
    { error: "INVALID_METHOD" },
    { error: "invalid args `request` for command `http_request`: missing field `method`" },
  ]);
});

test("refuses argument texts past their bounds or with a repeated key, and answers the next line", () => {
  const nest = (levels) => "[".repeat(levels) + "]".repeat(levels);
  const wide = Object.fromEntries([...Array(200000).keys()].map((i) => [`m${i}`, i]));
  const answers = run([
    `{"cmd":"diagnostics_append","args":{"x":${nest(100000)},"y":1}}`,
    `{"cmd":"diagnostics_append","args":{"x":${nest(256)}}}`,
    `{"cmd":"kv_set","args":{"key":"qorvex.native.a.v1","key":"b","value":"v"}}`,
    { cmd: "kv_set", args: { ...wide, key: "qorvex.native.wide.v1", value: "w" } },
    { cmd: "kv_load_all" },
  ]);
  assert.deepEqual(answers, [
    { error: "invalid request: nested too deep" },
    { error: "invalid args for command diagnostics_append: the arguments nest deeper than 256 levels" },
    { error: "invalid args `key` for command `kv_set`: duplicate field `key`" },
    { ok: null },
    { ok: { "qorvex.native.wide.v1": "w" } },
  ]);
});
