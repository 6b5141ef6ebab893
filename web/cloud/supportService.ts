// The support store of the main window, over the program's vault and the cloud client.
import { appBuild, appVersion, call, osInfo } from "../core/bridge";
import { logDiagnostic } from "../core/diagnostics";
import { createSupportStore } from "./supportStore";
import type { SupportTransport } from "./supportRequests";

const transport: SupportTransport = () => Promise.reject(new Error("NETWORK: not wired"));

export const supportService = createSupportStore({
  call,
  transport,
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
