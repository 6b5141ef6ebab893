// Moment cards on the device: showing one, asking for its state and cancelling it. Every
// failure throws; nothing here changes the snapshot.
import { hasCapability } from "./capabilities";
import type { ContentEncoders } from "./contentEncoders";
import type { SessionLink } from "./sessionLink";
import { notConnectedError, otaBusyError } from "./sessionLink";

const presentationToken = /^[0-9a-f]{32}$/;

export function supportsMoments(session: SessionLink): boolean {
  return hasCapability(session.store.getState().snapshot.firmwareInfo, "moments3");
}

async function momentExchange(session: SessionLink, encoders: ContentEncoders, line: () => string, token: string): Promise<string> {
  if (!session.connected()) throw notConnectedError();
  if (!supportsMoments(session)) throw new Error("unsupported");
  if (session.suspended()) throw otaBusyError("busy");
  const command = line();
  const connectionId = session.connectionId();
  const reply = await session.client.request(command, [`QORVEX:MOMENT:${token}:`], {
    timeoutMs: 2000,
    expectedConnectionId: connectionId,
  });
  if (!session.sameLink(connectionId) || session.suspended()) throw new Error("stale");
  return encoders.parseMomentStatus(reply, token);
}

export function presentMoment(session: SessionLink, encoders: ContentEncoders, moment: unknown, token: string): Promise<string> {
  return momentExchange(session, encoders, () => encoders.encodeMomentShow(moment, token), token);
}

export async function momentStatus(session: SessionLink, encoders: ContentEncoders, token: string, cancel: boolean): Promise<string> {
  if (!presentationToken.test(token)) throw new Error("invalid");
  const verb = cancel ? "QORVEX:MOMENT_CANCEL:" : "QORVEX:MOMENT_STATUS:";
  return momentExchange(session, encoders, () => verb + token, token);
}
