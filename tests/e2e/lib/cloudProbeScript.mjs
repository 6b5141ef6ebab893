// Page code bundled for a test to run in the real page: the page's cloud code
// (lib/cloudProbe.ts) in window.__cloudProbe, for tests that pair the program with the fake
// cloud, and any other module by `pageBundle`.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { repoRoot } from "./program.mjs";

export const esbuildPath = join(repoRoot, "web/node_modules/esbuild/lib/main.js");

// The cloud calls name the program as the build does.
function productToken() {
  const match = readFileSync(join(repoRoot, "CMakeLists.txt"), "utf8").match(/set\(QORVEX_PRODUCT_TOKEN "([^"]+)"\)/);
  if (!match) throw new Error("CMakeLists.txt does not give the product token");
  return match[1];
}

// One of the page's modules (or a probe of them) bundled into one script that leaves its
// exports in window[globalName], for a test to run in the real page.
export async function pageBundle(entry, globalName, define = {}) {
  const { build: bundle } = await import(esbuildPath);
  const result = await bundle({
    entryPoints: [join(repoRoot, entry)],
    bundle: true,
    write: false,
    format: "iife",
    globalName,
    target: "chrome102",
    define,
    logLevel: "silent",
  });
  return result.outputFiles[0].text;
}

export function probeScript() {
  return pageBundle("tests/e2e/lib/cloudProbe.ts", "__cloudProbe", {
    __APP_VERSION__: '"1.1.4"',
    __APP_BUILD__: '"0"',
    __SOURCE_COMMIT__: JSON.stringify("0".repeat(40)),
    __PRODUCT_TOKEN__: JSON.stringify(productToken()),
    __CLOUD_URL__: '"https://cloud.invalid/v1"',
  });
}
