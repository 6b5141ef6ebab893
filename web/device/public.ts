// What other features may use of the device feature: the session (its store and actions), the
// readers of its connection, the device's line vocabulary, and the focus timer's lines over it. Everything else is the feature's own.
export { deviceSession, type DeviceSession } from "./deviceSession";
export { isConnected, isPracticePort } from "./deviceStore";
export { DeviceCommands, type DeviceCommand } from "./deviceCommands";
export { focusDeviceLines } from "./focusLines";
