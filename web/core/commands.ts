// Every native command the front end may call, with the one argument object it takes and the
// result it settles with. `call` is typed by this map, so a misspelt command, a missing or
// mistyped argument and a wrong use of the result fail to compile. Commands the native side
// does not answer yet are listed too: calling one rejects with the dispatcher's error.
//
// Arguments follow the native decoders: an optional member may be absent or null alike;
// unsigned 64-bit values travel as numbers.

// The program's description of the machine, as `os_info` returns it.
export interface OsInfo {
  platform: string;
  name: string;
  build: number;
  windows11: boolean;
  hostname: string;
  arch: string;
  material: boolean;
}

export interface SerialPortEntry {
  path: string;
  label: string;
  vid?: number | null;
  pid?: number | null;
  serialNumber?: string | null;
  product?: string | null;
  manufacturer?: string | null;
  known: boolean;
  score: number;
}

export interface SerialStatus {
  connected: boolean;
  path: string | null;
  connectionId: number;
  otaActive: boolean;
  evidence: string;
}

export interface RequestArgs {
  command: string;
  prefixes: string[];
  timeoutMs: number;
  preserveInput: boolean;
  expectedConnectionId?: number | null;
}

export interface OtaBeginArgs {
  beginCommand: string;
  targetSlot: string;
  imageSize: number;
  releaseId: string;
}

export interface OtaTransferArgs {
  binaryPath: string;
  imageSize: number;
  windowSize: number;
}

export interface DownloadArgs {
  url: string;
  expectedSize: number;
  // Lower-case hex digest of the image.
  sha256: string;
  // Standard base64 of the signer's signature.
  signature: string;
  version: string;
  build: number;
}

export interface DownloadResult {
  path: string;
  size: number;
}

export interface TrayEntry {
  id: string;
  label?: string;
  enabled?: boolean;
  separator?: boolean;
  accelerator?: string | null;
}

export interface ToastAction {
  id: string;
  label: string;
}

export interface GuardSample {
  browser: string | null;
  instagram: boolean;
  privateWindow: boolean;
  idleSeconds: number;
  readable: boolean;
  foregroundPid: number | null;
}

export interface InstallationIdentity {
  id: string;
  // Standard base64 of the public key.
  publicKey: string;
}

export interface HttpRequest {
  method: string;
  url: string;
  // Name and value pairs, in order.
  headers?: [string, string][];
  body?: string | null;
  // Used only when `body` is absent or null.
  bodyBase64?: string | null;
  timeoutMs?: number | null;
}

export interface HttpResponse {
  status: number;
  // Lower-case names.
  headers: Record<string, string>;
  body: string;
}

type NoArgs = Record<string, never>;

interface Command<A, R> {
  args: A;
  result: R;
}

export interface NativeCommands {
  // Documents, vault and diagnostics.
  // Every document, or those named in `only`, never those in `except`.
  kv_load_all: Command<{ only?: string[]; except?: string[] }, Record<string, string>>;
  kv_set: Command<{ key: string; value: string }, null>;
  // Edits [at, remove, insert] (offsets in UTF-16 code units, ascending, not overlapping) of the
  // stored text whose SHA-256 hex is `base`; answers the new text's. A stale base fails with
  // STORE_PATCH_STALE: send the whole text with kv_set instead.
  kv_patch: Command<{ key: string; base: string; edits: [number, number, string][] }, { digest: string }>;
  kv_remove: Command<{ key: string }, null>;
  vault_read: Command<{ name: string }, string | null>;
  vault_write: Command<{ name: string; text: string }, null>;
  secret_get: Command<{ account: string }, string | null>;
  secret_set: Command<{ account: string; value: string }, null>;
  secret_delete: Command<{ account: string }, null>;
  diagnostics_append: Command<{ line: string }, null>;
  diagnostics_tail: Command<{ maxLines: number }, string>;
  diagnostics_write: Command<{ name: string; content: string }, null>;
  os_info: Command<NoArgs, OsInfo>;

  // The device link and firmware.
  serial_list_ports: Command<NoArgs, SerialPortEntry[]>;
  serial_connect: Command<{ path: string }, { connectionId: number; response: string }>;
  serial_disconnect: Command<NoArgs, null>;
  serial_request: Command<{ args: RequestArgs }, string | null>;
  serial_wait_response: Command<{ prefixes: string[]; timeoutMs: number }, string | null>;
  serial_status: Command<NoArgs, SerialStatus>;
  serial_ota_begin_session: Command<NoArgs, null>;
  serial_ota_end_session: Command<NoArgs, null>;
  serial_ota_begin: Command<{ args: OtaBeginArgs }, null>;
  // The number of bytes streamed.
  serial_ota_transfer: Command<{ args: OtaTransferArgs }, number>;
  // The device's rebooting line.
  serial_ota_end: Command<NoArgs, string>;
  serial_ota_abort: Command<NoArgs, string | null>;
  firmware_download: Command<{ args: DownloadArgs }, DownloadResult>;

  // The shell: lifecycle, tray, window, toasts and the focus guard.
  app_quit: Command<NoArgs, null>;
  app_request_quit: Command<NoArgs, null>;
  // Whether the program was started in the background.
  app_ready: Command<NoArgs, boolean>;
  // The main window's frame is drawn and may be shown while its start goes on; whether the
  // program was started in the background.
  app_frame_drawn: Command<NoArgs, boolean>;
  app_set_close_behavior: Command<{ keepInTray: boolean }, null>;
  app_show_main: Command<NoArgs, null>;
  quick_note_open: Command<NoArgs, null>;
  tray_set_menu: Command<{ entries: TrayEntry[]; tooltip: string }, null>;
  tray_update_item: Command<{ id: string; label?: string | null; enabled?: boolean | null }, null>;
  tray_set_tooltip: Command<{ tooltip: string }, null>;
  // Whether the material was applied.
  window_set_material: Command<{ enabled: boolean }, boolean>;
  notify: Command<
    { title: string; body: string; tag?: string | null; actions?: ToastAction[] | null; silent?: boolean | null },
    null
  >;
  notifications_allowed: Command<NoArgs, boolean>;
  guard_sample: Command<{ enabled: string[] }, GuardSample>;
  guard_running_browsers: Command<NoArgs, string[]>;

  // The user's files and fonts; bytes as standard base64.
  file_save: Command<{ path: string; data: string }, null>;
  file_read: Command<{ path: string; maxBytes: number }, string>;
  system_font: Command<{ names: string[] }, string | null>;

  // Identity and the cloud.
  identity_existing_id: Command<NoArgs, string | null>;
  identity_current: Command<NoArgs, InstallationIdentity>;
  // Standard base64 of the signature.
  identity_sign: Command<{ payload: string }, string>;
  sha256_hex: Command<{ text: string }, string>;
  http_request: Command<{ request: HttpRequest }, HttpResponse>;
}

export type CommandName = keyof NativeCommands;
export type ArgsOf<C extends CommandName> = NativeCommands[C]["args"];
export type ResultOf<C extends CommandName> = NativeCommands[C]["result"];

// The commands that take no argument, or only optional ones, may be called without an argument object.
export type CommandCall<C extends CommandName> = ArgsOf<C> extends NoArgs
  ? [args?: NoArgs]
  : Record<string, never> extends ArgsOf<C>
    ? [args?: ArgsOf<C>]
    : [args: ArgsOf<C>];

// The framework's own commands ("plugin:command", such as "opener:open_url"), which the
// capability tables admit; their arguments belong to the framework.
export type FrameworkCommand = `${string}:${string}`;
