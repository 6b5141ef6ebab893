import { describe, expect, it } from "vitest";
import { isPongReply } from "./lineReplies";

describe("isPongReply", () => {
  it.each<[string | null, boolean]>([
    ["QORVEX:PONG", true],
    ["QORVEX:PONG:1.4.0", true],
    ["QORVEX:PONG:", true],
    ["QORVEX:PONGX", false],
    ["QORVEX:PONG ", false],
    ["xx QORVEX:PONG", false],
    ["qorvex:pong", false],
    ["", false],
    [null, false],
  ])("%j", (reply, expected) => {
    expect(isPongReply(reply)).toBe(expected);
  });
});
