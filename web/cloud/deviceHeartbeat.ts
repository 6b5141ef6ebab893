// The heartbeat of the main window's device session. The session tells it of every
// connection and disconnection once it is attached.
import { appVersion } from "../core/bridge";
import { deviceSession } from "../device/public";
import { createHeartbeat, postDeviceHeartbeat } from "./heartbeat";

export const deviceHeartbeat = createHeartbeat({
  device: deviceSession,
  post: (report, timestamp, proof) => postDeviceHeartbeat(report, timestamp, proof),
  appVersion,
});

export function attachDeviceHeartbeat(): void {
  deviceSession.attachHeartbeat(deviceHeartbeat);
}
