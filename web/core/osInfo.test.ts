import { native } from "../test/desktop";
import { afterEach, describe, expect, it, vi } from "vitest";
import { failWith } from "../test/fakeNative";

const info = {
  platform: "windows",
  name: "Windows 11 Pro 23H2 (build 22631)",
  build: 22631,
  windows11: true,
  hostname: "desk",
  arch: "x86_64",
  material: true,
};

// Each case starts with a fresh page, so with an empty cache.
async function freshBridge() {
  vi.resetModules();
  return import("./bridge");
}

afterEach(() => native.reset());

describe("osInfo", () => {
  it("asks the program once and answers later calls from the cache", async () => {
    const { osInfo } = await freshBridge();
    native.answer("os_info", info);
    expect(await osInfo()).toEqual(info);
    expect(await osInfo()).toEqual(info);
    expect(native.callsOf("os_info")).toHaveLength(1);
  });

  it("keeps no failure: the next call asks again", async () => {
    const { osInfo } = await freshBridge();
    native.answerOnce("os_info", failWith("OS_INFO_FAILED: registry")).answer("os_info", info);
    await expect(osInfo()).rejects.toBe("OS_INFO_FAILED: registry");
    expect(await osInfo()).toEqual(info);
    expect(await osInfo()).toEqual(info);
    expect(native.callsOf("os_info")).toHaveLength(2);
  });

  it("sends os_info for each of two calls made before the first answer", async () => {
    const { osInfo } = await freshBridge();
    native.answerOnce("os_info", { ...info, hostname: "first" }, { ...info, hostname: "second" });
    const [a, b] = await Promise.all([osInfo(), osInfo()]);
    expect([a.hostname, b.hostname]).toEqual(["first", "second"]);
    expect(native.callsOf("os_info")).toHaveLength(2);
    expect((await osInfo()).hostname).toBe("second");
  });
});
