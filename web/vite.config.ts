import { readFileSync } from "node:fs";
import { execSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import { firstFrameChunk } from "./scripts/firstFrameChunk";
import { mainWindowPreload } from "./scripts/mainWindowPreload";

// The tests run in a zone away from UTC that keeps summer time, so code that mixes local and
// UTC days or hours fails here and not only on a user's machine. Set before the workers start,
// which take their environment from this process.
if (process.env.VITEST) process.env.TZ = "Europe/Berlin";

const root = fileURLToPath(new URL(".", import.meta.url));
const cmake = readFileSync(new URL("../CMakeLists.txt", import.meta.url), "utf8");

// The version and build number have one source: the top-level CMakeLists.txt.
function cmakeValue(pattern: RegExp, what: string): string {
  const match = cmake.match(pattern);
  if (!match) throw new Error(`CMakeLists.txt does not give the ${what}`);
  return match[1];
}

function sourceCommit(): string {
  const fromEnv = process.env.QORVEX_SOURCE_COMMIT ?? "";
  if (/^[0-9a-f]{40}$/.test(fromEnv)) return fromEnv;
  try {
    const head = execSync("git rev-parse HEAD", { cwd: root, stdio: ["ignore", "pipe", "ignore"] })
      .toString()
      .trim();
    if (/^[0-9a-f]{40}$/.test(head)) return head;
  } catch {
    // not a git checkout
  }
  return "0".repeat(40);
}

const appVersion = cmakeValue(/project\(Qorvex VERSION ([0-9]+\.[0-9]+\.[0-9]+)/, "version");
const appBuild = cmakeValue(/set\(QORVEX_BUILD_NUMBER "([0-9]+)"\)/, "build number");
const productToken = cmakeValue(/set\(QORVEX_PRODUCT_TOKEN "([^"]+)"\)/, "product token");
// Inside the program the page takes the cloud address from the program; this one serves the
// browser preview. The native build hands its setting in through the environment.
const cloudUrl = process.env.QORVEX_CLOUD_URL || cmakeValue(/set\(QORVEX_CLOUD_URL "([^"]+)"/, "cloud address");
const privacyUrl = process.env.QORVEX_PRIVACY_URL || cmakeValue(/set\(QORVEX_PRIVACY_URL "([^"]+)"/, "privacy-policy address");

export default defineConfig({
  root,
  plugins: [mainWindowPreload()],
  base: "/",
  publicDir: "public",
  define: {
    __APP_VERSION__: JSON.stringify(appVersion),
    __APP_BUILD__: JSON.stringify(appBuild),
    __SOURCE_COMMIT__: JSON.stringify(sourceCommit()),
    __PRODUCT_TOKEN__: JSON.stringify(productToken),
    __CLOUD_URL__: JSON.stringify(cloudUrl),
    __PRIVACY_URL__: JSON.stringify(privacyUrl),
  },
  // Scripts written in ASCII, other letters escaped: the engine keeps a script's text for the
  // page's life, at one byte a letter when every letter of it fits in one, else at two.
  esbuild: { jsx: "automatic", charset: "ascii" },
  // The export worker is a module worker, so it can load the PDF library's chunks.
  worker: { format: "es" },
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    assetsDir: "assets",
    // The program's embedded web engine is Chromium 102.
    target: "chrome102",
    cssTarget: "chrome102",
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      onwarn(warning, warn) {
        // The icon and style packages mark their modules "use client"; that is meaningless
        // in a bundle and not worth a line per module.
        if (warning.code === "MODULE_LEVEL_DIRECTIVE") return;
        warn(warning);
      },
      output: { manualChunks: firstFrameChunk() },
    },
  },
  test: {
    environment: "jsdom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["node_modules/**", "browser-tests/**"],
    setupFiles: ["./test/setup.ts"],
    // A case that renders a page in jsdom takes a second alone and up to twenty on a busy
    // machine (CI may be one), so a case and a hook have this long, not vitest's 5 s.
    // Heavier work states its own limit where it is done.
    testTimeout: 60_000,
    hookTimeout: 60_000,
  },
});
