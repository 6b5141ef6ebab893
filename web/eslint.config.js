// The lint run checks one thing: imports flow app -> features -> shared -> core, never back.
// A wrong-way import fails `make test`.
import importPlugin from "eslint-plugin-import";
import tseslint from "typescript-eslint";

const features = ["./device", "./productivity", "./cloud", "./guard"];

const zones = [
  { target: "./core", from: ["./shared", "./app", ...features], message: "core imports nothing but core." },
  { target: "./shared", from: ["./app", ...features], message: "shared imports only shared and core." },
  ...features.map((feature) => ({
    target: feature,
    from: "./app",
    message: "A feature never imports the app; the app reads the feature's registration.",
  })),
];

export default [
  { ignores: ["node_modules/**"] },
  {
    files: ["**/*.{ts,tsx,mjs,js}"],
    languageOptions: { parser: tseslint.parser, ecmaVersion: "latest", sourceType: "module" },
    linterOptions: { reportUnusedDisableDirectives: "off" },
    plugins: { import: importPlugin },
    settings: { "import/resolver": { node: { extensions: [".ts", ".tsx", ".mjs", ".js"] } } },
    rules: { "import/no-restricted-paths": ["error", { basePath: import.meta.dirname, zones }] },
  },
];
