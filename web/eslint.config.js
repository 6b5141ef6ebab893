// The lint run checks that imports flow app -> features -> shared -> core, never back;
// a feature imports another only through that feature's public entry; the device feature never
// imports productivity, and its session never imports its firmware update. A wrong-way import
// fails `make test`, and so does a promise in TypeScript that is neither awaited, caught nor
// marked `void`, or a hook called conditionally or with a dependency list that misses what its
// callback reads.
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

const layers = ["./device", "./productivity", "./cloud", "./guard"];

// Each feature folder; another feature reaches it only through its public entries.
const FEATURES = [
  "./device",
  "./cloud",
  "./guard",
  "./productivity/focus",
  "./productivity/tasks",
  "./productivity/habits",
  "./productivity/notes",
  "./productivity/journal",
  "./productivity/statistics",
];

// `public.ts` holds what other features use; `testing.ts` what other features' tests use.
const PUBLIC_ENTRIES = ["./public.ts", "./testing.ts"];

const zones = [
  { target: "./core", from: ["./shared", "./app", ...layers], message: "core imports nothing but core." },
  { target: "./shared", from: ["./app", ...layers], message: "shared imports only shared and core." },
  ...layers.map((feature) => ({
    target: feature,
    from: "./app",
    message: "A feature never imports the app; the app reads the feature's registration.",
  })),
  ...FEATURES.map((feature) => ({
    target: FEATURES.filter((other) => other !== feature),
    from: feature,
    except: PUBLIC_ENTRIES,
    message: `Another feature imports ${feature.slice(2)} only through its public.ts (its tests also through its testing.ts).`,
  })),
  {
    target: "./{device,cloud,guard,productivity}/**/!(*.test.ts|*.test.tsx|test*.ts)",
    from: "./**/testing.ts",
    message: "Only tests and test helpers (test*.ts) import a feature's testing.ts.",
  },
  {
    target: "./device",
    from: "./productivity",
    message: "The device feature never imports productivity: what it needs of a focus session comes in through the app's wiring.",
  },
  {
    // The firmware update drives the session; the session, its connection and its exchanges never
    // reach back into the update. Only the feature's registration and its hub pages see both.
    target: "./device/!(registration|registration.test).{ts,tsx}",
    from: "./device/update",
    message: "The device session never imports the firmware update: the update drives the session, not the other way round.",
  },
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
  {
    // A promise nobody awaits loses its rejection; a deliberate fire-and-forget call says so with `void`.
    files: ["**/*.{ts,tsx}"],
    languageOptions: { parserOptions: { project: "./tsconfig.json", tsconfigRootDir: import.meta.dirname } },
    plugins: { "@typescript-eslint": tseslint.plugin, "react-hooks": reactHooks },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
];
