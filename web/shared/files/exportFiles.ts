// Files the user chooses: a save dialog and then `file_save` with the path the dialog handed
// out (the program writes only such paths), and an open dialog and then `file_read`.
import { call as nativeCall, type CallCommand } from "../../core/bridge";
import { base64ToBytes, bytesToBase64 } from "../base64";
import { errorCodes } from "../../core/errorCodes";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export async function saveExportFile(
  defaultName: string,
  bytes: Uint8Array,
  filters: FileFilter[],
  title: string,
  call: CallCommand = nativeCall,
): Promise<boolean> {
  const path = await call("dialog:save", { defaultPath: defaultName, filters, title });
  if (typeof path !== "string" || path === "") return false;
  await call("file_save", { path, data: bytesToBase64(bytes) });
  return true;
}

export interface OpenedFile {
  name: string;
  bytes: Uint8Array;
}

export async function openImageFile(filters: FileFilter[], maxBytes: number, call: CallCommand = nativeCall): Promise<OpenedFile | null> {
  const chosen = await call("dialog:open", { filters, multiple: false, directory: false });
  const path = Array.isArray(chosen) ? (chosen.length === 1 ? chosen[0] : null) : chosen;
  if (typeof path !== "string" || path === "") return null;
  const data = await call("file_read", { path, maxBytes });
  const bytes = base64ToBytes(data);
  if (bytes === null) throw new Error(`${errorCodes.fileReadFailed}: the program answered with no file`);
  return { name: path.split(/[\\/]/).pop() || "image", bytes };
}
