// The vault and identity commands behind a FakeCloud, for the pairing and profile tests:
// secrets in a map (base64 as the program keeps them), an identity that can be changed, and
// a signature that shows what was signed.
import { textToBase64, base64ToText } from "../shared/base64";
import { FakeCloud } from "./testCloud";
import { errorCodes } from "../core/errorCodes";

export function signatureOf(payload: string): string {
  return textToBase64(`signed:${payload}`);
}

export function credentialFor(payload: Record<string, unknown>): string {
  const middle = textToBase64(JSON.stringify(payload)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  return `header.${middle}.signature`;
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((byte) => byte.toString(16).padStart(2, "0")).join("");
}

export class FakeVault {
  readonly secrets = new Map<string, string>();
  identity: { id: string; publicKey: string } | null = { id: "inst-1", publicKey: "UFVCS0VZ" };
  identityFailure: string | null = null;
  hostName = "aziza-laptop";

  constructor(readonly cloud: FakeCloud = new FakeCloud()) {
    const commands = cloud.commands;
    commands.set("secret_get", ({ account }) => this.secrets.get(String(account)) ?? null);
    commands.set("secret_set", ({ account, value }) => void this.secrets.set(String(account), String(value)));
    commands.set("secret_delete", ({ account }) => void this.secrets.delete(String(account)));
    commands.set("identity_existing_id", () => {
      if (this.identityFailure) throw this.identityFailure;
      return this.identity?.id ?? null;
    });
    commands.set("identity_current", () => {
      if (this.identityFailure || !this.identity) throw this.identityFailure ?? errorCodes.credentialMissing;
      return { ...this.identity };
    });
    commands.set("identity_sign", ({ payload }) => signatureOf(String(payload)));
    commands.set("sha256_hex", ({ text }) => sha256Hex(String(text)));
    commands.set("os_info", () => ({ hostname: this.hostName }));
  }

  text(account: string): string | null {
    const value = this.secrets.get(account);
    return value === undefined ? null : base64ToText(value);
  }

  putText(account: string, text: string): void {
    this.secrets.set(account, textToBase64(text));
  }
}
