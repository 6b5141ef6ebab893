// Installing the program on Linux: `cmake --install` into a staging folder gives the tree a
// package holds (program, launcher entry, icons, AppStream description, udev rule), the
// Debian package builds with its run-time dependencies, and the installed program starts.
import { after, before, describe, it } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

const repoRoot = resolve(new URL("../..", import.meta.url).pathname);
const build = resolve(process.env.BUILD ?? join(repoRoot, "build"));
const identifier = "uz.qorvex.companion";
const version = /project\(Qorvex VERSION ([0-9.]+)/.exec(readFileSync(join(repoRoot, "CMakeLists.txt"), "utf8"))[1];

function hasTool(name) {
  return spawnSync("sh", ["-c", `command -v ${name}`]).status === 0;
}

function run(cmd, args, options = {}) {
  const out = spawnSync(cmd, args, { encoding: "utf8", timeout: 300000, ...options });
  return { status: out.status, text: `${out.stdout ?? ""}${out.stderr ?? ""}` };
}

// Width and height of a PNG file, from its header.
function pngSize(file) {
  const bytes = readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString(), "PNG", file);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// The Key=Value lines of the [Desktop Entry] group.
function desktopEntry(text) {
  return Object.fromEntries(
    text
      .split("\n")
      .filter((line) => line.includes("=") && !line.startsWith("#"))
      .map((line) => [line.slice(0, line.indexOf("=")), line.slice(line.indexOf("=") + 1)]),
  );
}

describe("installation on Linux", () => {
  let stage;
  let usr;

  before(() => {
    stage = mkdtempSync(join(tmpdir(), "qorvex-install-"));
    usr = join(stage, "usr");
    const installed = run("cmake", ["--install", build, "--prefix", "/usr"], { env: { ...process.env, DESTDIR: stage } });
    assert.equal(installed.status, 0, installed.text);
  });

  after(() => rmSync(stage, { recursive: true, force: true }));

  it("puts the program, its launcher entry and its icons in place", () => {
    assert.ok(existsSync(join(usr, "bin/qorvex")));
    const entryFile = join(usr, `share/applications/${identifier}.desktop`);
    const entry = desktopEntry(readFileSync(entryFile, "utf8"));
    assert.equal(entry.Name, "Qorvex");
    assert.equal(entry.Exec, "qorvex", "the installed program, found on the PATH");
    assert.equal(entry.Icon, identifier);
    assert.match(entry.Categories, /(^|;)Office;/);
    if (hasTool("desktop-file-validate")) {
      const valid = run("desktop-file-validate", [entryFile]);
      assert.equal(valid.status, 0, valid.text);
      assert.equal(valid.text.trim(), "", "no warnings either");
    }
    // Every icon sits in the folder of its own size; the list's three PNG images are there.
    const hicolor = join(usr, "share/icons/hicolor");
    const sizes = readdirSync(hicolor).sort();
    for (const folder of ["32x32", "128x128", "128x128@2", "256x256"]) assert.ok(sizes.includes(folder), folder);
    for (const folder of sizes) {
      const [edge, scale] = /^(\d+)x\d+(?:@(\d))?$/.exec(folder).slice(1).map(Number);
      const icon = join(hicolor, folder, "apps", `${identifier}.png`);
      assert.deepEqual(pngSize(icon), [edge * (scale || 1), edge * (scale || 1)], icon);
    }
  });

  it("describes itself for software centres", (t) => {
    const metainfo = join(usr, `share/metainfo/${identifier}.metainfo.xml`);
    const text = readFileSync(metainfo, "utf8");
    assert.match(text, new RegExp(`<id>${identifier}</id>`));
    assert.match(text, new RegExp(`<launchable type="desktop-id">${identifier}.desktop</launchable>`));
    assert.match(text, new RegExp(`<release version="${version.replaceAll(".", "\\.")}"`));
    if (!hasTool("appstreamcli")) return t.skip("appstreamcli is not installed");
    const valid = run("appstreamcli", ["validate", "--no-net", metainfo]);
    assert.equal(valid.status, 0, valid.text);
  });

  it("lets the seat's user open the device's serial ports, and only those", () => {
    const rulesDir = join(usr, "lib/udev/rules.d");
    assert.deepEqual(readdirSync(rulesDir), ["70-qorvex-device.rules"]);
    const rules = readFileSync(join(rulesDir, "70-qorvex-device.rules"), "utf8")
      .split("\n")
      .filter((line) => line.trim() && !line.startsWith("#"));
    const vendors = rules.map((rule) => {
      const match = /^SUBSYSTEM=="tty", ATTRS\{idVendor\}=="([0-9a-f]{4})", TAG\+="uaccess"$/.exec(rule);
      assert.ok(match, `a tty rule for one vendor that only adds the uaccess tag: ${rule}`);
      return match[1];
    });
    assert.ok(vendors.length > 0);
    // The rule's vendors are exactly the ones the program lists as the device's.
    const candidates = [...new Set([...vendors, "2341", "067b", "1366", "0483", "303b"])];
    const home = mkdtempSync(join(tmpdir(), "qorvex-ports-"));
    try {
      const listed = join(home, "ports.json");
      writeFileSync(listed, JSON.stringify(candidates.map((vid, i) => ({ path: `/dev/ttyUSB${i}`, vid, pid: "0001" }))));
      const out = spawnSync(join(build, "tests/qorvex-dispatch"), [], {
        input: '{"cmd":"serial_list_ports"}\n',
        env: { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, "c"), XDG_DATA_HOME: join(home, "d"), QORVEX_TEST_SERIAL_PORTS: listed },
        encoding: "utf8",
      });
      assert.equal(out.status, 0, out.stderr);
      const ports = JSON.parse(out.stdout.trim().split("\n").at(-1)).ok;
      const known = ports.filter((p) => p.known).map((p) => p.vid.toString(16).padStart(4, "0"));
      assert.deepEqual(known.sort(), [...vendors].sort());
    } finally {
      rmSync(home, { recursive: true, force: true });
    }
  });

  it("builds a Debian package that names what the program needs at run time", (t) => {
    if (!hasTool("dpkg-deb") || !hasTool("dpkg-shlibdeps")) return t.skip("dpkg-dev is not installed");
    const out = join(stage, "package");
    const packed = run("cpack", ["-G", "DEB", "-B", out], { cwd: build, timeout: 600000 });
    assert.equal(packed.status, 0, packed.text);
    const deb = readdirSync(out).find((f) => f.endsWith(".deb"));
    assert.equal(deb, `qorvex_${version}_amd64.deb`);
    const info = execFileSync("dpkg-deb", ["-I", join(out, deb)], { encoding: "utf8" });
    assert.match(info, new RegExp(`^ Version: ${version.replaceAll(".", "\\.")}$`, "m"));
    const depends = /^ Depends: (.*)$/m.exec(info)[1].split(", ").map((d) => d.split(" ")[0]);
    for (const needed of ["libqt6webenginecore6-bin", "libqt6webenginecore6", "libqt6gui6", "libcurl4", "libxss1", "libssl3", "libbrotli1"]) {
      assert.ok(depends.includes(needed), `${needed} in ${depends.join(", ")}`);
    }
    const files = execFileSync("dpkg-deb", ["-c", join(out, deb)], { encoding: "utf8" });
    for (const path of ["./usr/bin/qorvex", `./usr/share/applications/${identifier}.desktop`, "./usr/lib/udev/rules.d/70-qorvex-device.rules"]) {
      assert.ok(files.includes(path), path);
    }
  });

  it("starts from where it is installed and shows its window", async () => {
    process.env.QORVEX_PROGRAM = join(usr, "bin/qorvex");
    const { startDisplay, startProgram, waitForVisibleWindow } = await import("./lib/program.mjs");
    const display = await startDisplay();
    const program = await startProgram({ display: display.display });
    try {
      await waitForVisibleWindow(display.display, "Qorvex");
    } finally {
      await program.stop();
      display.stop();
    }
  });
});
