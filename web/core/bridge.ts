// The front end's one way to the native side: commands, native and window-to-window events,
// the opener and clipboard, OS information and the build constants. Outside the program (a
// plain browser during development) commands go to the preview backend instead, which is
// loaded only there so that it never reaches the program's own start path.
import type { CommandCall, CommandName, FrameworkCommand, OsInfo, ResultOf } from "./commands";
import { isInsideProgram, nativeWindowInfo, connectNative } from "./native";
import { listenNative } from "./nativeEvents";

export type CommandArgs = Record<string, unknown>;

export const isDesktop: boolean = isInsideProgram();

export const appVersion: string = __APP_VERSION__;
export const appBuild: string = __APP_BUILD__;
export const sourceCommit: string = __SOURCE_COMMIT__;
// How the program names itself to the cloud service (the build's one definition, which the
// self-test's health request uses too).
export const productToken: string = __PRODUCT_TOKEN__;
// The cloud API's base address without a trailing "/": the program's when it names one.
export const cloudBaseUrl: string = (nativeWindowInfo()?.cloudUrl || __CLOUD_URL__).replace(/\/+$/, "");

// The system settings pages the program can open, as it says; null outside the program.
export function systemSettingsPages(): readonly string[] | null {
  const pages = nativeWindowInfo()?.systemSettings;
  return Array.isArray(pages) ? pages.filter((page): page is string => typeof page === "string") : null;
}

// Page events carry this prefix so that they never clash with the browser's own.
const pageEventPrefix = "qorvex:";

type PreviewCommand = (command: string, args: CommandArgs) => Promise<unknown>;
let previewBackend: Promise<PreviewCommand> | null = null;

function preview(): Promise<PreviewCommand> {
  if (!previewBackend) {
    const loading = import("./preview/backend").then((module) => module.previewCommand);
    previewBackend = loading;
    // A backend that failed to load is asked for again on the next call.
    loading.catch(() => {
      if (previewBackend === loading) previewBackend = null;
    });
  }
  return previewBackend;
}

// Runs a command with one argument object. Rejects with the command's error text. A native
// command's arguments and result are those of its entry in `NativeCommands`.
export function call<C extends CommandName>(command: C, ...args: CommandCall<C>): Promise<ResultOf<C>>;
export function call(command: FrameworkCommand, args?: CommandArgs): Promise<unknown>;
export async function call(command: string, args: CommandArgs = {}): Promise<unknown> {
  if (!isDesktop) {
    const run = await preview();
    return await run(command, args);
  }
  const transport = await connectNative();
  try {
    return await transport.invoke(command, args);
  } catch (error) {
    throw errorText(error);
  }
}

// The type of `call`, for code that is handed it (tests hand in a fake).
export type CallCommand = typeof call;

// Subscribes to an event sent to this page. The returned function ends the subscription,
// also when it runs before the registration with the program has completed.
export function on<T = unknown>(name: string, handler: (payload: T) => void): () => void {
  if (!isDesktop) {
    const listener = (event: Event) => handler((event as CustomEvent<T>).detail);
    window.addEventListener(pageEventPrefix + name, listener);
    return () => window.removeEventListener(pageEventPrefix + name, listener);
  }
  let cancelled = false;
  let remove: (() => void) | null = null;
  const deliver = (payload: unknown) => {
    if (!cancelled) handler(payload as T);
  };
  listenNative(name, deliver).then(
    (removal) => {
      if (cancelled) removal();
      else remove = removal;
    },
    () => undefined,
  );
  return () => {
    if (cancelled) return;
    cancelled = true;
    remove?.();
  };
}

// Sends an event to the windows with the given label. In a plain browser the page plays
// every window, so the event is delivered here.
export async function emitTo(label: string, name: string, payload: unknown): Promise<void> {
  if (!isDesktop) {
    emitLocal(name, payload);
    return;
  }
  await call("event:emit_to", { target: label, event: name, payload });
}

// Dispatches an event inside this page only; inside the program `on` does not see it.
export function emitLocal(name: string, payload: unknown): void {
  window.dispatchEvent(new CustomEvent(pageEventPrefix + name, { detail: payload }));
}

export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

// The code of a command error: the text before the first ":", trimmed.
export function errorCode(error: unknown): string {
  const text = errorText(error);
  const colon = text.indexOf(":");
  return (colon < 0 ? text : text.slice(0, colon)).trim();
}

export async function openExternal(url: string): Promise<void> {
  if (isDesktop) {
    await call("opener:open_url", { url });
    return;
  }
  if (url.startsWith("http:") || url.startsWith("https:")) {
    window.open(url, "_blank", "noopener,noreferrer");
  }
}

export async function copyText(text: string): Promise<void> {
  if (isDesktop) {
    await call("clipboard:write_text", { text });
    return;
  }
  if (typeof navigator !== "undefined" && navigator.clipboard) {
    await navigator.clipboard.writeText(text);
  }
}

export async function revealInExplorer(path: string): Promise<void> {
  if (isDesktop) await call("opener:reveal_item_in_dir", { path });
}

let cachedOsInfo: OsInfo | null = null;

// The program's answer once it has given one, else null.
export function knownOsInfo(): OsInfo | null {
  return cachedOsInfo;
}

// Asks the program once per page; a failure is not kept, so the next call asks again.
export async function osInfo(): Promise<OsInfo> {
  if (cachedOsInfo) return cachedOsInfo;
  const info = await call("os_info");
  cachedOsInfo = info;
  return info;
}

export function windowLabel(): string {
  if (isDesktop) return nativeWindowInfo()?.label || "main";
  return new URLSearchParams(window.location.search).has("quicknote") ? "quicknote" : "main";
}
