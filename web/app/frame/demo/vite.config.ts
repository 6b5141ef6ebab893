// Builds the frame's look-at page on its own, away from the program's bundle:
//   npx vite build --config app/frame/demo/vite.config.ts --outDir /tmp/frame-dist
//   npx vite --config app/frame/demo/vite.config.ts --port 5198
import { fileURLToPath } from "node:url";
import { defineConfig } from "vite";

export default defineConfig({
  root: fileURLToPath(new URL(".", import.meta.url)),
  base: "/",
  publicDir: fileURLToPath(new URL("../../../public", import.meta.url)),
  define: {
    __APP_VERSION__: JSON.stringify("0.0.0-demo"),
    __APP_BUILD__: JSON.stringify("0"),
    __SOURCE_COMMIT__: JSON.stringify("0".repeat(40)),
    __PRODUCT_TOKEN__: JSON.stringify("Qorvex/Windows"),
    __CLOUD_URL__: JSON.stringify("https://127.0.0.1/v1"),
  },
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
