// Lets the user pick one image file and reads it, within a size limit.
import { call } from "./bridge";

export interface FileFilter {
  name: string;
  extensions: string[];
}

export interface OpenedFile {
  name: string;
  bytes: Uint8Array<ArrayBuffer>;
}

// The last part of a path, for either kind of separator.
function fileName(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  return name === "" ? "image" : name;
}

// Nothing when the dialog was cancelled or gave several paths; a file over `maxBytes` fails
// with the program's error.
export async function openImageFile(filters: FileFilter[], maxBytes: number): Promise<OpenedFile | null> {
  const chosen = await call("dialog:open", { filters, multiple: false, directory: false });
  if (typeof chosen !== "string" || chosen === "") return null;
  const data = await call("file_read", { path: chosen, maxBytes });
  return { name: fileName(chosen), bytes: Uint8Array.from(atob(data), (char) => char.charCodeAt(0)) };
}
