// Replies the device session judges by their exact form.

// The device's answer to "QORVEX:PING"; it may add fields after a ":".
export function isPongReply(reply: string | null | undefined): boolean {
  return reply === "QORVEX:PONG" || (typeof reply === "string" && reply.startsWith("QORVEX:PONG:"));
}
