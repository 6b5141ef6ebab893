// Documents, vault items and secrets of the browser preview, kept in the browser's local
// storage of the page's origin. Nothing here is protected: the preview is a development
// aid and must never hold real credentials.
import type { CommandArgs } from "../bridge";
import { errorCodes } from "../errorCodes";
import { textDigest } from "../textDigest";
import { applyCheckedEdits } from "./textEdits";

const documentPrefix = "qorvex.preview.kv:";
const vaultPrefix = "qorvex.preview.vault:";
const maxKeyBytes = 200;
const maxDocumentBytes = 0x2000000;
const nativeOnlyItem = "installation-private-key";

function requireText(args: CommandArgs, name: string, command: string): string {
  const value = args[name];
  if (typeof value !== "string") throw `invalid args \`${name}\` for command \`${command}\`: expected a string`;
  return value;
}

function checkKey(key: string): void {
  if (key.length === 0 || key.length > maxKeyBytes || !/^[A-Za-z0-9._-]+$/.test(key) || key.startsWith(".")) {
    throw errorCodes.invalidName;
  }
}

function checkVaultName(name: string): void {
  if (name === nativeOnlyItem) throw errorCodes.secretNativeOnly;
  if (!/^[a-z0-9-]{1,64}$/.test(name)) throw errorCodes.secretInvalidAccount;
}

function storage(prefixOfError: string): Storage {
  try {
    return window.localStorage;
  } catch (error) {
    throw `${prefixOfError}: ${String(error)}`;
  }
}

const keyList = (value: unknown): string[] | null =>
  Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : null;

export function kvLoadAll(args: CommandArgs = {}): Record<string, string> {
  const store = storage(errorCodes.storeUnavailable);
  const only = keyList(args.only);
  const except = keyList(args.except) ?? [];
  const all: Record<string, string> = {};
  try {
    for (let i = 0; i < store.length; i += 1) {
      const name = store.key(i);
      if (!name?.startsWith(documentPrefix)) continue;
      const key = name.slice(documentPrefix.length);
      if ((only !== null && !only.includes(key)) || except.includes(key)) continue;
      const text = store.getItem(name);
      if (text !== null) all[key] = text;
    }
  } catch (error) {
    throw `${errorCodes.storeUnavailable}: ${String(error)}`;
  }
  return all;
}

export function kvSet(args: CommandArgs): null {
  const key = requireText(args, "key", "kv_set");
  const value = requireText(args, "value", "kv_set");
  checkKey(key);
  if (new TextEncoder().encode(value).length > maxDocumentBytes) throw errorCodes.storeDocumentTooLarge;
  try {
    storage(errorCodes.storeUnavailable).setItem(documentPrefix + key, value);
  } catch (error) {
    throw `${errorCodes.storeWriteFailed}: ${String(error)}`;
  }
  return null;
}

// Edits the stored text whose digest is `base`, as the program does: a missing or changed
// document is stale, and the page sends the whole text instead. Patches run one after the
// other, so none reads a text that another is about to replace.
let patches: Promise<unknown> = Promise.resolve();

export function kvPatch(args: CommandArgs): Promise<{ digest: string }> {
  const patch = patches.then(() => patchDocument(args));
  patches = patch.catch(() => undefined);
  return patch;
}

async function patchDocument(args: CommandArgs): Promise<{ digest: string }> {
  const key = requireText(args, "key", "kv_patch");
  const base = requireText(args, "base", "kv_patch");
  const invalid = (name: string, reason: string) => `invalid args \`${name}\` for command \`kv_patch\`: ${reason}`;
  checkKey(key);
  if (!/^[0-9a-f]{64}$/.test(base)) throw invalid("base", "expected 64 lower-case hexadecimal digits");
  let text: string | null;
  try {
    text = storage(errorCodes.storeUnavailable).getItem(documentPrefix + key);
  } catch (error) {
    throw `${errorCodes.storeReadFailed}: ${key}: ${String(error)}`;
  }
  if (text === null || (await textDigest(text)) !== base) throw `${errorCodes.storePatchStale}: ${key}`;
  let edited: string;
  try {
    edited = applyCheckedEdits(text, args.edits);
  } catch (reason) {
    throw invalid("edits", String(reason));
  }
  if (edited === text) return { digest: base };
  kvSet({ key, value: edited });
  return { digest: await textDigest(edited) };
}

export function kvRemove(args: CommandArgs): null {
  const key = requireText(args, "key", "kv_remove");
  checkKey(key);
  try {
    storage(errorCodes.storeUnavailable).removeItem(documentPrefix + key);
  } catch (error) {
    throw `${errorCodes.storeWriteFailed}: ${String(error)}`;
  }
  return null;
}

function readItem(name: string): string | null {
  try {
    return storage(errorCodes.secretUnavailable).getItem(vaultPrefix + name);
  } catch (error) {
    throw `${errorCodes.secretUnavailable}: ${String(error)}`;
  }
}

function writeItem(name: string, text: string | null): null {
  try {
    const store = storage(errorCodes.secretWriteFailed);
    if (text === null) store.removeItem(vaultPrefix + name);
    else store.setItem(vaultPrefix + name, text);
  } catch (error) {
    throw `${errorCodes.secretWriteFailed}: ${String(error)}`;
  }
  return null;
}

export function vaultRead(args: CommandArgs): string | null {
  const name = requireText(args, "name", "vault_read");
  checkVaultName(name);
  const stored = readItem(name);
  return stored === null ? null : base64ToText(stored);
}

export function vaultWrite(args: CommandArgs): null {
  const name = requireText(args, "name", "vault_write");
  const text = requireText(args, "text", "vault_write");
  checkVaultName(name);
  return writeItem(name, textToBase64(text));
}

export function secretGet(args: CommandArgs): string | null {
  const account = requireText(args, "account", "secret_get");
  checkVaultName(account);
  return readItem(account);
}

export function secretSet(args: CommandArgs): null {
  const account = requireText(args, "account", "secret_set");
  const value = requireText(args, "value", "secret_set");
  checkVaultName(account);
  try {
    atob(value);
  } catch {
    throw errorCodes.secretInvalidValue;
  }
  return writeItem(account, value);
}

export function secretDelete(args: CommandArgs): null {
  const account = requireText(args, "account", "secret_delete");
  checkVaultName(account);
  return writeItem(account, null);
}

// Items are stored as base64 of their bytes, like the program keeps bytes, so that the
// vault and secret commands see the same item.
function textToBase64(text: string): string {
  let binary = "";
  for (const byte of new TextEncoder().encode(text)) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function base64ToText(encoded: string): string {
  const binary = atob(encoded);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  try {
    return new TextDecoder("utf-8", { fatal: true }).decode(bytes);
  } catch {
    throw errorCodes.secretCorrupt;
  }
}
