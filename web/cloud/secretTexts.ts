// Texts kept as secrets of the vault: the secret commands carry bytes as base64, these carry
// the UTF-8 text.
import { call, type CallCommand } from "../core/bridge";
import { base64ToText, textToBase64 } from "../shared/base64";

export interface SecretTexts {
  get(account: string): Promise<string | null>;
  set(account: string, text: string): Promise<void>;
  remove(account: string): Promise<void>;
}

export function createSecretTexts(run: CallCommand = call): SecretTexts {
  return {
    async get(account) {
      const value = await run("secret_get", { account });
      if (value === null) return null;
      const text = base64ToText(value);
      if (text === null) throw new Error(`SECRET_INVALID: the secret ${account} is not base64`);
      return text;
    },
    async set(account, text) {
      await run("secret_set", { account, value: textToBase64(text) });
    },
    async remove(account) {
      await run("secret_delete", { account });
    },
  };
}

export const secretTexts: SecretTexts = createSecretTexts();
