// Keeps the tray's menu and tooltip in step with the connection, the focus timer and the
// language, and turns the tray's menu clicks into actions of the main window.
import { call as bridgeCall, isDesktop as insideProgram, on as bridgeOn, type CallCommand } from "../../core/bridge";
import type { ObservableStore } from "../../shared/feature/startServices";
import type { Language } from "../../shared/texts/language";
import { buildTrayEntries, trayMenuKey, trayTooltip, type TrayFacts } from "./trayEntries";

export interface TraySyncDeps {
  call: CallCommand;
  on(name: string, handler: (payload: unknown) => void): () => void;
  isDesktop: boolean;
  settings: ObservableStore<{ language: Language }>;
  connection(): ObservableStore<{ connectionState: string }> | null;
  focus: ObservableStore<{ phase: string; remaining: number }> & { pause(): void; resume(): void };
  showMain(): void;
  navigate(section: "today" | "notes" | "focus" | "habits"): void;
  openSettings(pane: "device"): void;
  presentSupport(): void;
}

export interface TraySync {
  start(): void;
  sync(): void;
}

export function createTraySync(deps: TraySyncDeps): TraySync {
  const { call } = deps;
  let lastKey: string | null = null;
  let started = false;

  const facts = (): TrayFacts => {
    const focus = deps.focus.getState();
    return {
      language: deps.settings.getState().language,
      connected: deps.connection()?.getState().connectionState === "connected",
      focusPhase: focus.phase,
      remaining: focus.remaining,
    };
  };

  const showAnd = (then: () => void) => () => {
    deps.showMain();
    then();
  };
  const actions = new Map<string, () => void>(Object.entries({
    open: showAnd(() => deps.navigate("today")),
    show: showAnd(() => deps.navigate("today")),
    notes: showAnd(() => deps.navigate("notes")),
    focus: showAnd(() => deps.navigate("focus")),
    habits: showAnd(() => deps.navigate("habits")),
    device: showAnd(() => deps.openSettings("device")),
    support: showAnd(() => deps.presentSupport()),
    togglefocus: () => (deps.focus.getState().phase === "running" ? deps.focus.pause() : deps.focus.resume()),
  }));

  const traySync: TraySync = {
    sync() {
      if (!deps.isDesktop) return;
      const now = facts();
      const entries = buildTrayEntries(now);
      const tooltip = trayTooltip(now);
      const key = trayMenuKey(entries);
      // Remembered before the call, so a failed menu is not sent again until it changes.
      if (key !== lastKey) {
        lastKey = key;
        call("tray_set_menu", { entries, tooltip }).catch(() => undefined);
        return;
      }
      const timer = entries.find((entry) => entry.id === "timer");
      if (timer) call("tray_update_item", { id: "timer", label: timer.label }).catch(() => undefined);
      call("tray_set_tooltip", { tooltip }).catch(() => undefined);
    },
    start() {
      if (!deps.isDesktop || started) return;
      started = true;
      traySync.sync();
      deps.connection()?.subscribe((state, previous) => {
        if (state.connectionState !== previous.connectionState) traySync.sync();
      });
      deps.focus.subscribe((state, previous) => {
        if (state.phase !== previous.phase || Math.ceil(state.remaining) !== Math.ceil(previous.remaining)) traySync.sync();
      });
      deps.settings.subscribe((state, previous) => {
        if (state.language !== previous.language) traySync.sync();
      });
      deps.on("tray://action", (id) => {
        if (typeof id === "string") actions.get(id)?.();
      });
    },
  };
  return traySync;
}

export function mainTraySync(
  deps: Omit<TraySyncDeps, "call" | "on" | "isDesktop">,
): TraySync {
  return createTraySync({ ...deps, call: bridgeCall, on: bridgeOn, isDesktop: insideProgram });
}
