// The core's commands through the real program: documents, vault and secrets, the
// diagnostics log and the OS facts, as the front end calls them.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { createHash, createPublicKey, verify } from "node:crypto";
import { existsSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { CdpSession, callNative, waitForPage, pageLoaded } from "./lib/cdp.mjs";
import { startDisplay, startProgram } from "./lib/program.mjs";
import { stopAll } from "./lib/teardown.mjs";

describe("core commands in the program", () => {
  let display;
  let program;
  let page;
  let dataDir;

  before(async () => {
    display = await startDisplay();
    program = await startProgram({ display: display.display });
    dataDir = join(program.home, ".config/uz.qorvex.companion");
    const target = await waitForPage(program.debugPort, (t) => t.url === "qorvex://localhost/index.html");
    page = await CdpSession.open(target);
    await page.waitFor(pageLoaded);
  });

  after(() => stopAll({ page, program, display }));

  // The settings' data link reveals this folder: the one that holds the documents.
  it("names the program's own data folder as AppData", async () => {
    assert.deepEqual(await callNative(page, "path:resolve_directory", { directory: "AppData" }), { ok: true, payload: dataDir });
  });

  it("keeps documents as files of their own and loads them back", async () => {
    assert.deepEqual(await callNative(page, "kv_set", { key: "qorvex.native.e2e.v1", value: '{"n":1}' }), { ok: true, payload: null });
    assert.equal(readFileSync(join(dataDir, "store/qorvex.native.e2e.v1.json"), "utf8"), '{"n":1}');
    const all = await callNative(page, "kv_load_all");
    assert.equal(all.ok, true);
    assert.equal(all.payload["qorvex.native.e2e.v1"], '{"n":1}');
    // The start reads some documents later: a load of named keys, and of all but those.
    const named = await callNative(page, "kv_load_all", { only: ["qorvex.native.e2e.v1", "qorvex.native.absent.v1"] });
    assert.deepEqual(named, { ok: true, payload: { "qorvex.native.e2e.v1": '{"n":1}' } });
    const others = await callNative(page, "kv_load_all", { except: ["qorvex.native.e2e.v1"] });
    assert.equal(others.ok, true);
    assert.equal(Object.hasOwn(others.payload, "qorvex.native.e2e.v1"), false);
    assert.deepEqual(await callNative(page, "kv_set", { key: "../escape", value: "x" }), { ok: false, payload: "INVALID_NAME" });
    assert.deepEqual(await callNative(page, "kv_remove", { key: "qorvex.native.e2e.v1" }), { ok: true, payload: null });
    assert.equal(existsSync(join(dataDir, "store/qorvex.native.e2e.v1.json")), false);
  });

  // The page's offsets count UTF-16 code units; the file holds UTF-8.
  it("edits a stored document at the page's offsets, only against the text the page last saw", async () => {
    const key = "qorvex.native.patch.v1";
    const file = join(dataDir, `store/${key}.json`);
    const digest = (text) => createHash("sha256").update(text, "utf8").digest("hex");
    const text = '{"t":"Привет o‘zbek 😀"}';
    await callNative(page, "kv_set", { key, value: text });
    const edits = [[6, 6, "Салом"], [20, 2, "🎉"]];
    const edited = '{"t":"Салом o‘zbek 🎉"}';
    assert.deepEqual(await callNative(page, "kv_patch", { key, base: digest(text), edits }), {
      ok: true,
      payload: { digest: digest(edited) },
    });
    assert.equal(readFileSync(file, "utf8"), edited);
    assert.deepEqual(await callNative(page, "kv_patch", { key, base: digest(text), edits }), {
      ok: false,
      payload: `STORE_PATCH_STALE: ${key}`,
    });
    assert.deepEqual(await callNative(page, "kv_patch", { key, base: digest(edited), edits: [[20, 0, "x"]] }), {
      ok: false,
      payload: "invalid args `edits` for command `kv_patch`: edit 0: at 20 falls inside a surrogate pair",
    });
    assert.equal(readFileSync(file, "utf8"), edited);
  });

  it("protects vault items and reads them back, refusing the native-only key", async () => {
    assert.deepEqual(await callNative(page, "vault_write", { name: "pairing-credential", text: "s3cret" }), { ok: true, payload: null });
    const file = readFileSync(join(dataDir, "vault/pairing-credential.bin"));
    assert.equal(file.includes(Buffer.from("s3cret")), false, "stored encrypted");
    assert.deepEqual(await callNative(page, "vault_read", { name: "pairing-credential" }), { ok: true, payload: "s3cret" });
    assert.deepEqual(await callNative(page, "secret_get", { account: "pairing-credential" }), {
      ok: true,
      payload: Buffer.from("s3cret").toString("base64"),
    });
    assert.deepEqual(await callNative(page, "secret_get", { account: "installation-private-key" }), {
      ok: false,
      payload: "SECRET_NATIVE_ONLY",
    });
    const key = join(program.home, ".local/share/uz.qorvex.companion/keys/master.key");
    assert.equal(statSync(key).mode & 0o777, 0o600);
  });

  it("appends the page's lines to the diagnostics log", async () => {
    await callNative(page, "diagnostics_append", { line: "e2e.check one\u0007two" });
    const log = readFileSync(join(dataDir, "Diagnostics/qorvex.log"), "utf8");
    assert.match(log, /Z webview e2e\.check one two$/m);
    const tail = await callNative(page, "diagnostics_tail", { maxLines: 5 });
    assert.equal(tail.ok, true);
    assert.match(tail.payload, /e2e\.check one two/);
  });

  it("reports the machine's facts truthfully", async () => {
    const info = await callNative(page, "os_info");
    assert.equal(info.ok, true);
    assert.deepEqual(Object.keys(info.payload), ["platform", "name", "build", "windows11", "hostname", "arch", "material"]);
    assert.equal(info.payload.platform, "linux");
    assert.equal(info.payload.material, false);
  });

  it("refuses arguments past their bounds or with a repeated key, and keeps serving", async () => {
    // The argument text is built in the page: `args` is a script expression there.
    const invokeRaw = (command, args) =>
      page.evaluate(`new Promise((resolve) => {
        window.__QORVEX_NATIVE__.connect().then((native) => {
          const id = Math.floor(Math.random() * 1e9);
          native.reply.connect((rid, ok, payload) => { if (rid === id) resolve({ ok, payload }); });
          native.invoke(id, ${JSON.stringify(command)}, ${args});
        });
      })`);
    const deep = `'{"x":' + "[".repeat(1e5) + "]".repeat(1e5) + ',"y":1}'`;
    for (const command of ["diagnostics_append", "tray_set_tooltip", "event:listen"]) {
      assert.deepEqual(await invokeRaw(command, deep), {
        ok: false,
        payload: `invalid args for command ${command}: the arguments nest deeper than 256 levels`,
      });
    }
    assert.deepEqual(await invokeRaw("kv_set", `'{"key":"qorvex.native.twice.v1","key":"b","value":"v"}'`), {
      ok: false,
      payload: "invalid args `key` for command `kv_set`: duplicate field `key`",
    });
    assert.equal(existsSync(join(dataDir, "store/b.json")), false);
    const wide = `JSON.stringify(Object.fromEntries([...Array(50000).keys()].map((i) => ["m" + i, i]).concat([["tooltip", "wide"]])))`;
    assert.deepEqual(await invokeRaw("tray_set_tooltip", wide), { ok: true, payload: "null" });
    assert.deepEqual(await callNative(page, "sha256_hex", { text: "abc" }), {
      ok: true,
      payload: "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
    });
  });

  it("leaves the page without script errors", () => {
    const log = readFileSync(join(dataDir, "Diagnostics/qorvex.log"), "utf8");
    assert.doesNotMatch(log, /webview\.error|Uncaught/);
  });

  it("keeps one installation identity whose signatures verify", async () => {
    // The vault check above leaves a pairing credential, and a paired installation never
    // gets a new identity.
    await callNative(page, "secret_delete", { account: "pairing-credential" });
    const first = await callNative(page, "identity_current");
    assert.equal(first.ok, true, first.payload);
    assert.deepEqual(Object.keys(first.payload), ["id", "publicKey"]);
    assert.deepEqual(await callNative(page, "identity_current"), first);
    assert.deepEqual(await callNative(page, "identity_existing_id"), { ok: true, payload: first.payload.id });

    const signed = await callNative(page, "identity_sign", { payload: "claim \u00f6" });
    assert.equal(signed.ok, true, signed.payload);
    const key = createPublicKey({ key: Buffer.from(first.payload.publicKey, "base64"), format: "der", type: "spki" });
    const signature = Buffer.from(signed.payload, "base64");
    assert.equal(verify("sha256", Buffer.from("claim \u00f6", "utf8"), key, signature), true);
    assert.equal(verify("sha256", Buffer.from("claim o", "utf8"), key, signature), false);
    assert.deepEqual(await callNative(page, "secret_get", { account: "installation-private-key" }), {
      ok: false,
      payload: "SECRET_NATIVE_ONLY",
    });
  });
});
