import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { repoRoot } from "../../tests/e2e/lib/program.mjs";

// The React floor's page script: one bundle of React and its entry, minified as a build is.
// Written to a folder of its own, which the caller removes.
export async function reactFloorScript() {
  const { build: bundle } = await import(join(repoRoot, "web/node_modules/esbuild/lib/main.js"));
  const result = await bundle({
    entryPoints: [join(repoRoot, "bench/startup/floor/reactFloor.js")],
    nodePaths: [join(repoRoot, "web/node_modules")],
    bundle: true,
    minify: true,
    write: false,
    format: "esm",
    target: "chrome102",
    define: { "process.env.NODE_ENV": '"production"' },
    logLevel: "silent",
  });
  const file = join(mkdtempSync(join(tmpdir(), "qorvex-bench-floor-")), "floor.js");
  writeFileSync(file, result.outputFiles[0].text);
  return file;
}
