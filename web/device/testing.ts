// What other features' tests use of the device feature: a session connected to the fake
// program, the practice port, the error a device without hardware proofs raises, and the
// record of a connected device's firmware.
export { connectedSession } from "./testSession";
export { PRACTICE_PORT } from "./deviceStore";
export { HardwareProofUnavailableError } from "./hardwareProofs";
export type { FirmwareInfo } from "./deviceInfo";
