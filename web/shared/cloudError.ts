// The one error type of cloud work, shared because the device session raises it too when it
// cannot get a device proof. `kind` says what went wrong, `code` which answer or command
// failed, and a message beginning with "cloud." is a text key. A refusal the cloud answered
// carries the answer's HTTP `status`; the client's own refusals carry none.
import { translate as translateInUserLanguage } from "./settings/settingsStore";

export type CloudErrorKind =
  | "invalidResponse"
  | "unavailable"
  | "hardwareProofUnavailable"
  | "credentialMissing"
  | "rejected";

export class CloudError extends Error {
  override readonly name = "CloudError";

  constructor(
    readonly kind: CloudErrorKind,
    readonly code: string = "",
    message?: string,
    readonly status?: number,
  ) {
    super(message ?? kind);
  }
}

export function isCloudError(value: unknown): value is CloudError {
  return value instanceof CloudError;
}

const kindTexts: Readonly<Record<Exclude<CloudErrorKind, "rejected">, string>> = {
  invalidResponse: "cloud.invalidResponse",
  unavailable: "cloud.unavailable",
  hardwareProofUnavailable: "cloud.hardwareProof",
  credentialMissing: "cloud.credentialMissing",
};

// The text to show for a failure of cloud work; anything that is not a cloud error shows the
// caller's fallback text.
export function cloudErrorText(
  error: unknown,
  fallbackKey: string,
  translate: (key: string) => string = translateInUserLanguage,
): string {
  if (!isCloudError(error)) return translate(fallbackKey);
  if (error.kind !== "rejected") return translate(kindTexts[error.kind]);
  if (error.message.startsWith("cloud.")) return translate(error.message);
  // A cloud's own text, unless the error carries no message of its own.
  if (error.message !== "" && error.message !== "rejected") return error.message;
  return translate("cloud.rejected");
}
