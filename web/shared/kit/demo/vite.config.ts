// Builds the kit's look-at page on its own, away from the program's bundle:
//   npx vite build --config shared/kit/demo/vite.config.ts --outDir /tmp/kit-dist
//   npx vite --config shared/kit/demo/vite.config.ts --port 5199
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "./",
  publicDir: fileURLToPath(new URL("../../../public", import.meta.url)),
  esbuild: { jsx: "automatic" },
  build: {
    emptyOutDir: true,
    target: "chrome102",
    cssTarget: "chrome102",
    modulePreload: { polyfill: false },
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      // The icon and styling packages mark their modules "use client"; that is meaningless here.
      onwarn(warning, warn) {
        if (warning.code !== "MODULE_LEVEL_DIRECTIVE") warn(warning);
      },
    },
  },
});
