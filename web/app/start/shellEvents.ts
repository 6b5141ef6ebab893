// Inside the program: the close behaviour follows the setting, focusing the window may
// start a firmware check, and the program's tray and quit events reach the front end.
import { call, on } from "../../core/bridge";
import { logDiagnostic } from "../../core/diagnostics";
import type { FirmwareChecks } from "./firmwareChecks";
import type { StartServices } from "../../shared/feature/startServices";

export function bindShellEvents(services: StartServices, checks: FirmwareChecks): void {
  const { settings } = services;
  if (settings) {
    const send = (keepInTray: boolean) => {
      call("app_set_close_behavior", { keepInTray }).catch(() => undefined);
    };
    send(settings.store.getState().keepInTray);
    settings.store.subscribe((state, previous) => {
      if (state.keepInTray !== previous.keepInTray) send(state.keepInTray);
    });
  }

  window.addEventListener("focus", () => checks.onFocus());

  on("app://hidden-to-tray", () => {
    if (settings?.store.getState().keepInTray) services.notifier?.trayHint();
  });

  on("app://quit-requested", () => {
    logDiagnostic("app.quit");
    services.habitReminders?.stop();
    services.guard?.stop();
    services.device?.stopAutoConnection();
    services.heartbeat?.stop();
    services.profileSync?.stop();
    services.shellActions?.finishQuit();
  });
}
