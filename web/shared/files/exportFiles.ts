// Files the user chooses: a save dialog and then `file_save` with the path the dialog handed
// out (the program writes only such paths), and an open dialog and then `file_read`.
import { call as nativeCall, type CallCommand } from "../../core/bridge";
import { base64ToBytes, bytesToBase64 } from "../base64";
import { errorCodes } from "../../core/errorCodes";

export interface FileFilter {
  name: string;
  extensions: string[];
}

const IMAGE_EXTENSIONS = new Set(["png", "jpg", "jpeg", "webp", "gif"]);

// The known folder a file of these types is kept in: pictures for images, documents for the
// rest. The home folder stands in when the system names neither.
export function exportFolder(filters: FileFilter[]): "Picture" | "Document" {
  const image = filters.some((filter) => filter.extensions.some((extension) => IMAGE_EXTENSIONS.has(extension.toLowerCase())));
  return image ? "Picture" : "Document";
}

async function knownFolder(name: string, call: CallCommand): Promise<string | null> {
  try {
    const folder = await call("path:resolve_directory", { directory: name });
    return typeof folder === "string" && folder !== "" ? folder : null;
  } catch {
    return null;
  }
}

// Where the save dialog opens: the file's name inside its known folder, so the dialog never
// starts in the program's working folder.
async function dialogStart(defaultName: string, filters: FileFilter[], call: CallCommand): Promise<string> {
  const folder = (await knownFolder(exportFolder(filters), call)) ?? (await knownFolder("Home", call));
  if (folder === null) return defaultName;
  const separator = folder.includes("\\") && !folder.includes("/") ? "\\" : "/";
  return folder.endsWith(separator) ? folder + defaultName : folder + separator + defaultName;
}

export async function saveExportFile(
  defaultName: string,
  bytes: Uint8Array,
  filters: FileFilter[],
  title: string,
  call: CallCommand = nativeCall,
): Promise<boolean> {
  const defaultPath = await dialogStart(defaultName, filters, call);
  const path = await call("dialog:save", { defaultPath, filters, title });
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
