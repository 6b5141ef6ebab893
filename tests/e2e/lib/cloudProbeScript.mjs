// The page's cloud code (lib/cloudProbe.ts) bundled into one script that leaves its exports
// in window.__cloudProbe, for tests that pair the program with the fake cloud.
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

export async function probeScript() {
  const { build: bundle } = await import(esbuildPath);
  const result = await bundle({
    entryPoints: [join(repoRoot, "tests/e2e/lib/cloudProbe.ts")],
    bundle: true,
    write: false,
    format: "iife",
    globalName: "__cloudProbe",
    target: "chrome102",
    define: {
      __APP_VERSION__: '"1.1.4"',
      __APP_BUILD__: '"0"',
      __SOURCE_COMMIT__: JSON.stringify("0".repeat(40)),
      __PRODUCT_TOKEN__: JSON.stringify(productToken()),
      __CLOUD_URL__: '"https://cloud.invalid/v1"',
    },
    logLevel: "silent",
  });
  return result.outputFiles[0].text;
}
