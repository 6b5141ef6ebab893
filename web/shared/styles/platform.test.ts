import { expect, it } from "vitest";
import { markPlatform } from "./platform";

it("marks Linux for the styles and leaves other desktops unmarked", () => {
  const cases: [string, string | undefined][] = [
    ["Linux x86_64", "linux"],
    ["Linux aarch64", "linux"],
    ["Win32", undefined],
    ["MacIntel", undefined],
    ["", undefined],
  ];
  for (const [platform, expected] of cases) {
    const root = document.createElement("html");
    markPlatform(root, platform);
    expect(root.dataset.platform, platform).toBe(expected);
  }
});
