// The browser preview: what stands in for the program when the front end is opened in a
// plain browser during development. Commands are answered with browser facilities; what a
// browser cannot do (the device port, the tray, the focus guard's window queries) answers as
// a machine without a device would. Every command is written to the developer console.
import type { CommandArgs } from "../bridge";
import { httpRequest, sha256Hex } from "./network";
import { kvLoadAll, kvPatch, kvRemove, kvSet, secretDelete, secretGet, secretSet, vaultRead, vaultWrite } from "./storage";
import { errorCodes } from "../errorCodes";

type Handler = (args: CommandArgs) => unknown;

const none: Handler = () => null;
const no: Handler = () => false;

function previewOsInfo(): unknown {
  return {
    platform: "windows",
    name: "Browser preview",
    build: 0,
    windows11: false,
    hostname: window.location.hostname || "localhost",
    arch: "x86_64",
    material: false,
  };
}

function openQuickNote(): null {
  const address = new URL(window.location.href);
  address.search = "?quicknote";
  window.open(address.toString(), "qorvex-quicknote", "popup,width=420,height=360");
  return null;
}

function downloadFile(args: CommandArgs): null {
  const path = String(args.path ?? "");
  const name = path.split(/[\\/]/).pop() || "qorvex-file";
  const link = document.createElement("a");
  link.href = `data:application/octet-stream;base64,${String(args.data ?? "")}`;
  link.download = name;
  link.click();
  return null;
}

function notify(args: CommandArgs): null {
  if ("Notification" in window && Notification.permission === "granted") {
    new Notification(String(args.title ?? ""), { body: String(args.body ?? ""), silent: args.silent === true });
  }
  return null;
}

const commands: Record<string, Handler> = {
  kv_load_all: kvLoadAll,
  kv_set: kvSet,
  kv_patch: kvPatch,
  kv_remove: kvRemove,
  vault_read: vaultRead,
  vault_write: vaultWrite,
  secret_get: secretGet,
  secret_set: secretSet,
  secret_delete: secretDelete,
  diagnostics_append: none,
  diagnostics_tail: () => "",
  diagnostics_write: none,
  os_info: previewOsInfo,
  sha256_hex: sha256Hex,
  http_request: httpRequest,
  // A browser holds no installation key: the installation has no id yet, as on a first start.
  identity_existing_id: none,
  app_ready: no,
  app_frame_drawn: no,
  app_show_main: none,
  app_set_close_behavior: none,
  app_request_quit: none,
  app_quit: none,
  quick_note_open: openQuickNote,
  tray_set_menu: none,
  tray_update_item: none,
  tray_set_tooltip: none,
  window_set_material: no,
  notify,
  notifications_allowed: () => "Notification" in window && Notification.permission === "granted",
  serial_list_ports: () => [],
  serial_request_access: no,
  serial_status: () => ({
    connected: false,
    path: null,
    connectionId: 0,
    otaActive: false,
    evidence: "port=none; connection=0; exclusive=false; verified=false",
  }),
  serial_connect: () => {
    throw errorCodes.notConnected;
  },
  serial_disconnect: none,
  serial_request: () => {
    throw errorCodes.notConnected;
  },
  serial_wait_response: () => {
    throw errorCodes.notConnected;
  },
  guard_sample: () => ({
    browser: null,
    instagram: false,
    privateWindow: false,
    idleSeconds: 0,
    readable: false,
    foregroundPid: null,
  }),
  guard_running_browsers: () => [],
  file_save: downloadFile,
  system_font: none,
  "autostart:is_enabled": no,
  "autostart:enable": none,
  "autostart:disable": none,
  "global_shortcut:register": none,
  "global_shortcut:unregister": none,
  // The browser downloads under the suggested name, so a save goes through without a dialog.
  // The answer comes in a later task, as a real dialog's does.
  "dialog:save": (args) =>
    new Promise((resolve) =>
      setTimeout(() => resolve(typeof args.defaultPath === "string" && args.defaultPath !== "" ? args.defaultPath : null), 0),
    ),
  "dialog:open": none,
  "window:is_maximized": no,
};

export async function previewCommand(command: string, args: CommandArgs): Promise<unknown> {
  console.debug(`[preview] ${command}`, args);
  const handler = commands[command];
  if (handler) return handler(args);
  // The browser owns the window itself; the program's window commands have nothing to do.
  if (command.startsWith("window:")) return null;
  throw `Command ${command} not found`;
}
