// Launch at log-on through the program's autostart facility (its entry starts the program in
// the background). The setting mirrors what the system really does.
import { call as bridgeCall, isDesktop as insideProgram, type CallCommand } from "../../core/bridge";
import { SettingsStore } from "../../shared/settings/settingsStore";

export interface AutostartSync {
  // Takes over the system's state when it differs from the setting.
  sync(): Promise<void>;
  // Turns launch at log-on on or off and stores what the system ended up with.
  set(wanted: boolean): Promise<void>;
}

export interface AutostartDeps {
  call: CallCommand;
  isDesktop: boolean;
  settings: {
    getState(): { launchAtLogin: boolean };
    setLaunchAtLogin(enabled: boolean, failed?: boolean): void;
  };
}

export function createAutostartSync({ call, isDesktop, settings }: AutostartDeps): AutostartSync {
  const enabledNow = async () => (await call("autostart:is_enabled")) === true;
  return {
    async sync() {
      if (!isDesktop) return;
      try {
        const enabled = await enabledNow();
        if (enabled !== settings.getState().launchAtLogin) settings.setLaunchAtLogin(enabled);
      } catch {
        // the setting stays as it is; the settings page asks again when it is shown
      }
    },
    async set(wanted) {
      if (!isDesktop) {
        settings.setLaunchAtLogin(wanted);
        return;
      }
      try {
        await call(wanted ? "autostart:enable" : "autostart:disable");
        const enabled = await enabledNow();
        settings.setLaunchAtLogin(enabled, enabled !== wanted);
      } catch {
        settings.setLaunchAtLogin(!wanted, true);
      }
    },
  };
}

export const AutostartSync: AutostartSync = createAutostartSync({
  call: bridgeCall,
  isDesktop: insideProgram,
  settings: SettingsStore,
});
