// The device reports its OTA state in either case ("idle", "IDLE"); both mean the same.
export function sameOtaState(reported: string | null | undefined, state: string): boolean {
  return typeof reported === "string" && reported.toLowerCase() === state.toLowerCase();
}
