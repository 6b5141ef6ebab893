// @vitest-environment node
// The lint's import zones, run on planted imports: each wrong-way import fails with the
// zone's message, and the allowed ways pass. The planted files need not exist; what they
// import does.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";
import { featureFolders } from "./featureFolders";

const web = fileURLToPath(new URL("..", import.meta.url));
let eslint: ESLint;

// The first lint loads the configuration, the plugins and the resolver and reads the files the
// planted imports name: seconds alone, a minute on a busy machine. It is done once, here, so
// that each case below is one short lint. The planted files exist only as text, outside the
// type-checked project, so the rules that need types are left out.
beforeAll(async () => {
  eslint = new ESLint({
    cwd: web,
    overrideConfig: {
      files: ["**/*.{ts,tsx}"],
      languageOptions: { parserOptions: { project: false, projectService: false } },
      rules: { "@typescript-eslint/no-floating-promises": "off" },
    },
  });
  await eslint.lintText('import "../productivity/focus/public";\n', { filePath: path.join(web, "app/planted.ts") });
}, 120_000);

async function lintMessages(file: string, source: string): Promise<string[]> {
  const [result] = await eslint.lintText(`${source}\n`, { filePath: path.join(web, file) });
  return result.messages.map((message) => message.message);
}

const throughPublic = (feature: string) => `Another feature imports ${feature} only through its public.ts`;
const neverProductivity = "The device feature never imports productivity";
const neverUpdate = "The device session never imports the firmware update";

// The importing file, what it imports, and the zone's message (null: the import is allowed).
const CASES: [string, string, string | null][] = [
  ["productivity/notes/planted.ts", 'import { FocusTimer } from "../focus/focusTimer";', throughPublic("productivity/focus")],
  ["productivity/notes/planted.ts", 'import { FocusTimer } from "../focus/public";', null],
  ["productivity/focus/planted.ts", 'import { TaskStore } from "../tasks/taskStore";', throughPublic("productivity/tasks")],
  ["productivity/focus/planted.ts", 'import { FocusTimer } from "./focusTimer";', null],
  ["productivity/statistics/planted.ts", 'import type { Task } from "../tasks/task";', throughPublic("productivity/tasks")],
  ["guard/planted.ts", 'export const habits = () => import("../productivity/habits/habitStore");', throughPublic("productivity/habits")],
  ["cloud/planted.ts", 'import { deviceSession } from "../device/deviceSession";', throughPublic("device")],
  ["cloud/planted.ts", 'import { deviceSession } from "../device/public";', null],
  ["device/hub/planted.ts", 'import { FocusTimer } from "../../productivity/focus/public";', neverProductivity],
  ["device/planted.test.ts", 'import { createFocusTimer } from "../productivity/focus/testing";', neverProductivity],
  ["device/planted.ts", 'import { isUpdating } from "./update/updateProgress";', neverUpdate],
  ["device/planted.test.ts", 'import { makeUpdater } from "./update/testUpdater";', neverUpdate],
  ["device/registration.ts", 'import { firmwareUpdater } from "./update/firmwareService";', null],
  ["device/hub/planted.ts", 'import { firmwareUpdater } from "../update/firmwareService";', null],
  ["device/update/planted.ts", 'import { deviceSession } from "../deviceSession";', null],
  ["productivity/notes/planted.ts", 'import { makeTask } from "../tasks/testing";', "Only tests and test helpers (test*.ts) import a feature's testing.ts"],
  ["productivity/notes/planted.test.ts", 'import { makeTask } from "../tasks/testing";', null],
  ["productivity/notes/testPlanted.ts", 'import { makeTask } from "../tasks/testing";', null],
  ["shared/planted.ts", 'import { TaskStore } from "../productivity/tasks/public";', "shared imports only shared and core."],
  ["productivity/habits/planted.ts", 'import { FEATURES } from "../../app/features";', "A feature never imports the app"],
  ["app/planted.ts", 'import { focusTasks } from "../productivity/tasks/focusTasks";', null],
];

describe("the import zones", () => {
  it.each(CASES)("%s: %s", async (file, source, message) => {
    const messages = await lintMessages(file, source);
    if (message === null) expect(messages).toEqual([]);
    else expect(messages).toEqual([expect.stringContaining(message)]);
  });

  const features = featureFolders(web);

  it.each(features)("%s is reached from another feature through its public.ts only", async (feature) => {
    const from = feature === "cloud" ? "guard/planted.ts" : "cloud/planted.ts";
    const relative = path.relative(path.dirname(path.join(web, from)), path.join(web, feature));
    expect(await lintMessages(from, `import "${relative}/registration";`)).toEqual([expect.stringContaining(throughPublic(feature))]);
    expect(await lintMessages(from, `import "${relative}/public";`)).toEqual([]);
  });
});
