import { act, render } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { KvDocumentClient } from "../../core/documents";
import { detectLanguage, type Language } from "../texts/language";
import type { ColorSchemeSource } from "./colorScheme";
import { createSettingsStore, type SettingsState } from "./settingsStore";
import { slowTexts } from "../../test/slowTexts";

// The real document client over a fake key-value backend, so a test sees exactly what reaches
// the disk.
const backend = vi.hoisted(() => ({
  stored: {} as Record<string, string>,
  writes: [] as { command: string; key: string; value?: string }[],
}));

vi.mock("../../core/bridge", async (importOriginal) => ({
  ...(await importOriginal<typeof import("../../core/bridge")>()),
  call: vi.fn(async (command: string, args: Record<string, unknown> = {}) => {
    if (command === "kv_load_all") return { ...backend.stored };
    if (command === "kv_set" || command === "kv_remove") {
      backend.writes.push({ command, key: String(args.key), value: args.value as string | undefined });
      return null;
    }
    throw `Command ${command} not found`;
  }),
}));

class FakeColorScheme implements ColorSchemeSource {
  dark = false;
  watchers = new Set<(dark: boolean) => void>();
  prefersDark() {
    return this.dark;
  }
  watch(onChange: (dark: boolean) => void) {
    this.watchers.add(onChange);
    return () => this.watchers.delete(onChange);
  }
  switchTo(dark: boolean) {
    this.dark = dark;
    for (const watcher of this.watchers) watcher(dark);
  }
}

async function setUp(stored: Record<string, string>, options: { systemLanguage?: Language; systemDark?: boolean } = {}) {
  backend.stored = stored;
  backend.writes = [];
  const documents = new KvDocumentClient({ sleep: async () => undefined, now: () => 1_700_000_000_000 });
  await documents.init();
  const colorScheme = new FakeColorScheme();
  colorScheme.dark = options.systemDark ?? false;
  const settings = createSettingsStore({
    documents,
    colorScheme,
    systemLanguage: () => options.systemLanguage ?? "en",
  });
  await settings.init();
  const writes = async () => {
    await documents.flush();
    return backend.writes.map((w) => (w.command === "kv_set" ? `${w.key}=${w.value}` : `-${w.key}`));
  };
  return { settings, colorScheme, writes, documents };
}

beforeEach(() => {
  backend.stored = {};
  backend.writes = [];
});

type Case = [field: keyof SettingsState, stored: string | undefined, readsAs: unknown];

// The stored JSON text of one preference (undefined: no document) and what it reads as.
const cases: Case[] = [
  ["appearance", undefined, "system"],
  ["appearance", '"dark"', "dark"],
  ["appearance", '"light"', "light"],
  ["appearance", '"Dark"', "system"],
  ["appearance", "1", "system"],
  ["launchAtLogin", undefined, false],
  ["launchAtLogin", "true", true],
  ["launchAtLogin", "1", false],
  ["launchAtLogin", '"true"', false],
  ["notificationsEnabled", undefined, true],
  ["notificationsEnabled", "false", false],
  ["notificationsEnabled", "null", true],
  ["notificationsEnabled", "0", true],
  ["restorePinnedNoteAfterFocus", undefined, false],
  ["restorePinnedNoteAfterFocus", "true", true],
  ["restorePinnedNoteAfterFocus", "[true]", false],
  ["restoreNoteAfterReconnect", undefined, false],
  ["restoreNoteAfterReconnect", "true", true],
  ["restoreNoteAfterReconnect", '{"on":true}', false],
  ["language", undefined, "en"],
  ["language", '"ru"', "ru"],
  ["language", '"uz"', "uz"],
  ["language", '"de"', "en"],
  ["language", '"RU"', "en"],
  ["language", "2", "en"],
  ["userName", undefined, ""],
  ["userName", '"  Aziza Karimova "', "  Aziza Karimova "],
  ["userName", "42", ""],
  ["sidebarMode", undefined, "expanded"],
  ["sidebarMode", '"compact"', "compact"],
  ["sidebarMode", '"hidden"', "hidden"],
  ["sidebarMode", '"wide"', "expanded"],
  ["sidebarWidth", undefined, 236],
  ["sidebarWidth", "500", 320],
  ["sidebarWidth", "100", 220],
  ["sidebarWidth", "250.6", 251],
  ["sidebarWidth", "219.5", 220],
  ["sidebarWidth", "1e999", 320],
  ["sidebarWidth", '"250"', 236],
  ["material", undefined, true],
  ["material", "false", false],
  ["material", '"no"', true],
  ["quickNoteShortcut", undefined, "Ctrl+Alt+N"],
  ["quickNoteShortcut", '"Alt+Shift+N"', "Alt+Shift+N"],
  ["quickNoteShortcut", '"Super+Alt+N"', "Super+Alt+N"],
  ["quickNoteShortcut", '"Ctrl+Shift+Space"', "Ctrl+Shift+Space"],
  ["quickNoteShortcut", '"off"', "off"],
  ["quickNoteShortcut", '"Ctrl+Q"', "Ctrl+Alt+N"],
  ["keepInTray", undefined, false],
  ["keepInTray", "true", true],
  ["keepInTray", "{}", false],
];

const KEYS: Partial<Record<keyof SettingsState, string>> = {
  appearance: "qorvex.native.appearance",
  launchAtLogin: "qorvex.native.launchAtLogin",
  notificationsEnabled: "qorvex.native.notificationsEnabled",
  restorePinnedNoteAfterFocus: "qorvex.native.restorePinnedNoteAfterFocus",
  restoreNoteAfterReconnect: "qorvex.native.restoreNoteAfterReconnect",
  language: "qorvex.native.language",
  userName: "qorvex.native.userName",
  sidebarMode: "qorvex.native.sidebar.mode",
  sidebarWidth: "qorvex.native.sidebar.width",
  material: "qorvex.windows.material",
  quickNoteShortcut: "qorvex.windows.quickNoteShortcut",
  keepInTray: "qorvex.windows.keepInTray",
};

describe("reading stored preferences", () => {
  it.each(cases)("%s stored as %s reads as %j and nothing is written", async (field, stored, readsAs) => {
    const key = KEYS[field]!;
    const { settings, writes } = await setUp(stored === undefined ? {} : { [key]: stored });
    expect(settings.getState()[field]).toEqual(readsAs);
    expect(await writes()).toEqual([]);
  });

  it.each(Object.entries(KEYS))("%s: a damaged document is set aside and reads as the default", async (field, key) => {
    const { settings, writes } = await setUp({ [key]: "{not json" });
    expect(settings.getState()[field as keyof SettingsState]).toEqual(settings.getInitialState()[field as keyof SettingsState]);
    // Only the backup copy is written; the key itself stays as it was.
    expect(await writes()).toEqual([`${key}.backup.1700000000={not json`]);
  });

  it.each([
    [["ru-RU", "en-US"], "ru"],
    [["de-DE", "en-US"], "uz"],
    [["en-GB"], "en"],
    [["uz-Cyrl"], "uz"],
  ])("with system languages %j an unusable stored language reads as %s", async (languages, expected) => {
    const { settings } = await setUp(
      { "qorvex.native.language": '"fr"' },
      { systemLanguage: detectLanguage({ languages }) },
    );
    expect(settings.getState().language).toBe(expected);
  });

  it("keeps memory-only fields out of storage", async () => {
    const { settings, writes } = await setUp({});
    settings.setShortcutBusy(true);
    expect(settings.getState().shortcutBusy).toBe(true);
    expect(await writes()).toEqual([]);
  });
});

describe("dark mode", () => {
  it.each([
    ["system", false, false, true],
    ["system", true, true, false],
    ["light", true, false, false],
    ["dark", false, true, true],
  ] as const)("appearance %s with a dark system %s is dark %s, after the system switches %s", async (appearance, systemDark, dark, afterSwitch) => {
    const { settings, colorScheme, writes } = await setUp(
      { "qorvex.native.appearance": JSON.stringify(appearance) },
      { systemDark },
    );
    expect(settings.getState().dark).toBe(dark);
    colorScheme.switchTo(!systemDark);
    expect(settings.getState().dark).toBe(afterSwitch);
    expect(await writes()).toEqual([]);
  });

  it("changing the appearance recomputes dark and saves only when it differs", async () => {
    const { settings, writes } = await setUp({}, { systemDark: true });
    expect(settings.getState().dark).toBe(true);
    settings.setAppearance("system");
    expect(await writes()).toEqual([]);
    settings.setAppearance("light");
    expect(settings.getState().dark).toBe(false);
    expect(await writes()).toEqual(['qorvex.native.appearance="light"']);
  });

  it("follows the system once however often it is initialised", async () => {
    const { settings, colorScheme } = await setUp({});
    await settings.init();
    await settings.init();
    expect(colorScheme.watchers.size).toBe(1);
  });
});

describe("changing preferences", () => {
  it("setLanguage with the current language writes nothing", async () => {
    const { settings, writes } = await setUp({ "qorvex.native.language": '"uz"' });
    await settings.setLanguage("uz");
    expect(await writes()).toEqual([]);
    await settings.setLanguage("ru");
    expect(settings.getState().language).toBe("ru");
    expect(await writes()).toEqual(['qorvex.native.language="ru"']);
  });

  it.each([
    ["setUserName", (s: Api) => s.setUserName("  Bobur "), { userName: "  Bobur " }, 'qorvex.native.userName="  Bobur "'],
    ["setNotifications", (s: Api) => s.setNotifications(false), { notificationsEnabled: false }, "qorvex.native.notificationsEnabled=false"],
    ["setRestoreAfterFocus", (s: Api) => s.setRestoreAfterFocus(true), { restorePinnedNoteAfterFocus: true }, "qorvex.native.restorePinnedNoteAfterFocus=true"],
    ["setRestoreAfterReconnect", (s: Api) => s.setRestoreAfterReconnect(true), { restoreNoteAfterReconnect: true }, "qorvex.native.restoreNoteAfterReconnect=true"],
    ["setLaunchAtLogin that failed", (s: Api) => s.setLaunchAtLogin(true, true), { launchAtLogin: true, launchAtLoginError: true }, "qorvex.native.launchAtLogin=true"],
    ["setLaunchAtLogin", (s: Api) => s.setLaunchAtLogin(false), { launchAtLogin: false, launchAtLoginError: false }, "qorvex.native.launchAtLogin=false"],
    ["setSidebarMode", (s: Api) => s.setSidebarMode("compact"), { sidebarMode: "compact" }, 'qorvex.native.sidebar.mode="compact"'],
    ["setSidebarWidth above the maximum", (s: Api) => s.setSidebarWidth(512.2), { sidebarWidth: 320 }, "qorvex.native.sidebar.width=320"],
    ["setSidebarWidth rounds", (s: Api) => s.setSidebarWidth(240.5), { sidebarWidth: 241 }, "qorvex.native.sidebar.width=241"],
    ["setMaterial", (s: Api) => s.setMaterial(false), { material: false }, "qorvex.windows.material=false"],
    ["setQuickNoteShortcut busy", (s: Api) => s.setQuickNoteShortcut("Alt+Shift+N", true), { quickNoteShortcut: "Alt+Shift+N", shortcutBusy: true }, 'qorvex.windows.quickNoteShortcut="Alt+Shift+N"'],
    ["setKeepInTray", (s: Api) => s.setKeepInTray(true), { keepInTray: true }, "qorvex.windows.keepInTray=true"],
  ])("%s sets the field and saves its document", async (_name, act, fields, written) => {
    const { settings, writes } = await setUp({});
    act(settings);
    expect(settings.getState()).toMatchObject(fields);
    expect(await writes()).toEqual([written]);
  });

  it("a width that is not a number changes nothing", async () => {
    const { settings, writes } = await setUp({ "qorvex.native.sidebar.width": "250" });
    settings.setSidebarWidth(Number.NaN);
    expect(settings.getState().sidebarWidth).toBe(250);
    expect(await writes()).toEqual([]);
  });
});

type Api = ReturnType<typeof createSettingsStore>;

describe("text lookup", () => {
  it("translate uses the language of the moment", async () => {
    const { settings } = await setUp({ "qorvex.native.language": '"uz"' });
    const uzbek = settings.translate("common.cancel");
    await settings.setLanguage("en");
    expect(settings.translate("common.cancel")).not.toBe(uzbek);
    expect(settings.translate("no.such.key")).toBe("no.such.key");
  });

  it("a component renders again in the new language", async () => {
    const { settings } = await setUp({ "qorvex.native.language": '"en"' });
    function Label() {
      const t = settings.useTranslate();
      return <span>{t("common.cancel")}</span>;
    }
    const { container } = render(<Label />);
    const english = container.textContent;
    act(() => {
      void settings.setLanguage("ru");
    });
    expect(container.textContent).not.toBe(english);
    expect(container.textContent).toBe(settings.translate("common.cancel"));
  });
});

describe("language switch", () => {
  async function switching(loaded: Language[]) {
    backend.stored = { "qorvex.native.language": '"uz"' };
    const documents = new KvDocumentClient({ sleep: async () => undefined, now: () => 1_700_000_000_000 });
    await documents.init();
    const slow = slowTexts(...loaded);
    const settings = createSettingsStore({ documents, colorScheme: new FakeColorScheme(), systemLanguage: () => "uz", texts: slow.texts });
    const start = settings.init();
    await act(() => slow.finish("uz"));
    await start;
    const drawn: string[] = [];
    function Label() {
      const t = settings.useTranslate();
      drawn.push(t("common.cancel"));
      return <span>{t("common.cancel")}</span>;
    }
    const { container } = render(<Label />);
    const writes = async () => {
      await documents.flush();
      return backend.writes.map((w) => (w.command === "kv_set" ? `${w.key}=${w.value}` : `-${w.key}`));
    };
    return { settings, slow, container, drawn, writes };
  }

  it("loads the other language's texts, then draws in it and saves it, never in between", async () => {
    const { settings, slow, container, drawn, writes } = await switching(["uz"]);
    const switched = settings.setLanguage("en");
    expect(slow.texts.load).toHaveBeenLastCalledWith("en");
    expect(settings.getState().language).toBe("uz");
    expect(container.textContent).toBe("Bekor qilish");
    await act(() => slow.finish("en"));
    await switched;
    expect(container.textContent).toBe("Cancel");
    expect(new Set(drawn)).toEqual(new Set(["Bekor qilish", "Cancel"]));
    expect(await writes()).toEqual(['qorvex.native.language="en"']);
  });

  it("switches at once to a language already loaded", async () => {
    const { settings, slow, container } = await switching(["uz", "ru"]);
    act(() => {
      void settings.setLanguage("ru");
    });
    expect(container.textContent).toBe("Отмена");
    expect(slow.texts.load).not.toHaveBeenCalledWith("ru");
  });

  it("takes the last choice when an earlier one is still loading", async () => {
    const { settings, slow, container, writes } = await switching(["uz"]);
    const toEnglish = settings.setLanguage("en");
    const toRussian = settings.setLanguage("ru");
    await act(() => slow.finish("ru"));
    await act(() => slow.finish("en"));
    await Promise.all([toEnglish, toRussian]);
    expect(container.textContent).toBe("Отмена");
    expect(await writes()).toEqual(['qorvex.native.language="ru"']);
  });

  it("keeps the language, and saves nothing, when the texts cannot be loaded", async () => {
    const { settings, slow, container, writes } = await switching(["uz"]);
    const switched = settings.setLanguage("en");
    slow.fail("en");
    await expect(switched).rejects.toThrow("no en texts");
    expect(settings.getState().language).toBe("uz");
    expect(container.textContent).toBe("Bekor qilish");
    expect(await writes()).toEqual([]);
  });
});
