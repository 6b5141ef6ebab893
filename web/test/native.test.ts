import { describe, expect, it } from "vitest";
import { isInsideProgram } from "../core/native";

describe("native transport", () => {
  it("knows a plain page does not run inside the program", () => {
    expect(isInsideProgram()).toBe(false);
  });
});
