import { afterEach, describe, expect, it, vi } from "vitest";

const page = globalThis as Record<string, unknown>;

afterEach(() => {
  delete page.__QORVEX_NATIVE__;
  delete page.qt;
  vi.resetModules();
});

describe("the cloud's base address", () => {
  it.each<[string, Record<string, unknown> | null, string]>([
    ["inside the program it is the program's, without a trailing slash", { label: "main", cloudUrl: "https://127.0.0.1:8443/v1/" }, "https://127.0.0.1:8443/v1"],
    ["a program that names none leaves the build's", { label: "main" }, "https://api.qorvex.uz/v1"],
    ["outside the program it is the build's", null, "https://api.qorvex.uz/v1"],
  ])("%s", async (_case, info, expected) => {
    if (info) {
      page.__QORVEX_NATIVE__ = info;
      page.qt = { webChannelTransport: {} };
    }
    vi.resetModules();
    const { cloudBaseUrl } = await import("../core/bridge");
    expect(cloudBaseUrl).toBe(expected);
  });
});
