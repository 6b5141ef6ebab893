// The system-wide key combination that opens the quick-note window. Only one is held at a
// time; one that another program holds is marked busy for the settings page to show.
import { call as bridgeCall, isDesktop as insideProgram, on as bridgeOn, type CallCommand } from "../../core/bridge";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { QuickNoteShortcut as Shortcut } from "../../shared/settings/fields";

export interface QuickNoteShortcutDeps {
  call: CallCommand;
  on(name: string, handler: (payload: unknown) => void): () => void;
  isDesktop: boolean;
  settings: {
    getState(): { quickNoteShortcut: Shortcut };
    setQuickNoteShortcut(shortcut: Shortcut): void;
    setShortcutBusy(busy: boolean): void;
  };
}

export interface QuickNoteShortcut {
  apply(shortcut?: Shortcut): Promise<void>;
  choose(shortcut: Shortcut): Promise<void>;
}

function pressed(payload: unknown): string | null {
  if (typeof payload !== "object" || payload === null) return null;
  const { shortcut, state } = payload as { shortcut?: unknown; state?: unknown };
  return state === "Pressed" && typeof shortcut === "string" ? shortcut : null;
}

export function createQuickNoteShortcut(deps: QuickNoteShortcutDeps): QuickNoteShortcut {
  const { call, settings } = deps;
  let registered: string | null = null;
  let listening = false;
  // Changes run one after the other, so a quick second choice never races the first.
  let queue: Promise<void> = Promise.resolve();

  const listen = () => {
    if (listening) return;
    listening = true;
    deps.on("shortcut://pressed", (payload) => {
      const shortcut = pressed(payload);
      if (shortcut !== null && shortcut === registered) call("quick_note_open").catch(() => undefined);
    });
  };

  const change = async (shortcut: Shortcut) => {
    listen();
    if (registered !== null) {
      const previous = registered;
      registered = null;
      await call("global_shortcut:unregister", { shortcut: previous }).catch(() => undefined);
    }
    if (shortcut === "off") {
      settings.setShortcutBusy(false);
      return;
    }
    try {
      await call("global_shortcut:register", { shortcut });
      registered = shortcut;
      settings.setShortcutBusy(false);
    } catch {
      settings.setShortcutBusy(true);
    }
  };

  const api: QuickNoteShortcut = {
    apply(shortcut = settings.getState().quickNoteShortcut) {
      if (!deps.isDesktop) return Promise.resolve();
      queue = queue.then(() => change(shortcut));
      return queue;
    },
    choose(shortcut) {
      settings.setQuickNoteShortcut(shortcut);
      return api.apply(shortcut);
    },
  };
  return api;
}

export const QuickNoteShortcut: QuickNoteShortcut = createQuickNoteShortcut({
  call: bridgeCall,
  on: bridgeOn,
  isDesktop: insideProgram,
  settings: SettingsStore,
});
