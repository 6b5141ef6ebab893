// What other features' tests use of the device feature: a session connected to the fake
// program, the practice port, and the error a device without hardware proofs raises.
export { connectedSession } from "./testSession";
export { PRACTICE_PORT } from "./deviceStore";
export { HardwareProofUnavailableError } from "./hardwareProofs";
