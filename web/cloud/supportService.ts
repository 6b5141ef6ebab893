// The support store of the main window, over the program's vault and the cloud client.
import { appBuild, appVersion, call, osInfo } from "../core/bridge";
import { logDiagnostic } from "../core/diagnostics";
import { cloudRequest } from "./cloudRequest";
import { createSupportStore } from "./supportStore";

export const supportService = createSupportStore({
  call,
  transport: (path, options) => cloudRequest(path, options),
  log: logDiagnostic,
  now: () => Date.now(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
  osInfo,
  online: () => navigator.onLine,
  watchNetwork(onChange) {
    const online = () => onChange(true);
    const offline = () => onChange(false);
    window.addEventListener("online", online);
    window.addEventListener("offline", offline);
    return () => {
      window.removeEventListener("online", online);
      window.removeEventListener("offline", offline);
    };
  },
  randomUUID: () => crypto.randomUUID(),
  randomBytes: (count) => crypto.getRandomValues(new Uint8Array(count)),
  appVersion,
  appBuild,
});
