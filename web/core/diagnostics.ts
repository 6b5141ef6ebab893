// One-line diagnostics events into the program's log ("storage.write-failed {...}"). Never
// fails its caller; a plain browser has no log, so nothing is written there.
import { call, isDesktop } from "./bridge";

const maxLineUnits = 1500;
const maxErrorUnits = 300;

// Cuts a text to at most `maxUnits` UTF-16 code units. A surrogate pair is never split:
// half a pair would make the text unreadable for the program's JSON reader.
export function cutText(text: string, maxUnits: number): string {
  if (text.length <= maxUnits) return text;
  let end = maxUnits;
  const last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end -= 1;
  return text.slice(0, end);
}

export function diagnosticLine(event: string, data?: unknown): string {
  if (data === undefined) return cutText(event, maxLineUnits);
  const detail = typeof data === "string" ? data : JSON.stringify(data);
  return cutText(detail === undefined ? event : `${event} ${detail}`, maxLineUnits);
}

export function logDiagnostic(event: string, data?: unknown): void {
  if (!isDesktop) return;
  let line: string;
  try {
    line = diagnosticLine(event, data);
  } catch {
    // data that does not serialise (a cycle, a BigInt) still leaves a trace of the event
    line = cutText(event, maxLineUnits);
  }
  call("diagnostics_append", { line }).catch(() => undefined);
}

function scriptFileName(address: string): string {
  const segments = address.split("/");
  return segments[segments.length - 1] ?? "";
}

let hooksInstalled = false;

// Reports uncaught page errors and unhandled promise rejections; once per page.
export function installErrorHooks(): void {
  if (hooksInstalled) return;
  hooksInstalled = true;
  window.addEventListener("error", (event: ErrorEvent) => {
    const message = cutText(String(event.message ?? ""), maxErrorUnits);
    const at = `${scriptFileName(event.filename ?? "")}:${event.lineno || 0}`;
    logDiagnostic("webview.error", { message, at });
  });
  window.addEventListener("unhandledrejection", (event: PromiseRejectionEvent) => {
    const reason: unknown = event.reason;
    const text = reason instanceof Error ? reason.message : String(reason);
    logDiagnostic("webview.rejection", cutText(text, maxErrorUnits));
  });
}
