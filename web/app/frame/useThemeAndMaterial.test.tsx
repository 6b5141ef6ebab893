import { render } from "@testing-library/react";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { asCall } from "../../test/fakeCall";
import { createStore } from "../../shared/kit/store";
import { createWindowLook, useThemeAndMaterial, type ThemeSettings, type WindowLook } from "./useThemeAndMaterial";

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((yes) => (resolve = yes));
  return { promise, resolve };
}

function harness({ supported = true as boolean | Error, isDesktop = true, delivered = true as unknown } = {}) {
  const root = document.createElement("html");
  const supportsMaterial = vi.fn(() => (supported instanceof Error ? Promise.reject(supported) : Promise.resolve(supported)));
  const call = vi.fn(async (command: string, _args?: Record<string, unknown>) => {
    if (command === "window_set_material" && delivered instanceof Error) throw delivered.message;
    return command === "window_set_material" ? delivered : null;
  });
  const look = createWindowLook({ call: asCall(call), isDesktop, supportsMaterial, root });
  const calls = () => call.mock.calls.map(([command, args]) => [command, args]);
  return { root, look, call, calls, supportsMaterial, mica: () => root.classList.contains("mica") };
}

describe("window material", () => {
  it.each<[string, { supported?: boolean | Error; delivered?: unknown }, boolean, boolean]>([
    ["supported and delivered", {}, true, true],
    ["supported, not delivered", { delivered: false }, true, false],
    ["supported, the call fails", { delivered: new Error("no window") }, true, false],
    ["not supported by the system", { supported: false }, false, false],
    ["support unknown", { supported: new Error("os_info failed") }, false, false],
  ])("setting on, %s: asks to enable %s, class %s", async (_case, options, enabled, mica) => {
    const h = harness(options);
    await h.look.followMaterial(true);
    expect(h.calls()).toEqual([["window_set_material", { enabled }]]);
    expect(h.mica()).toBe(mica);
  });

  it("turning the setting off clears the class at once and the effect after", async () => {
    const h = harness();
    await h.look.followMaterial(true);
    const off = h.look.followMaterial(false);
    expect(h.mica()).toBe(false);
    await off;
    expect(h.calls().at(-1)).toEqual(["window_set_material", { enabled: false }]);
    await h.look.followMaterial(true);
    expect(h.mica()).toBe(true);
  });

  it("asks the system once per page whether it has the material", async () => {
    const h = harness();
    await h.look.followMaterial(true);
    await h.look.followMaterial(false);
    await h.look.followMaterial(true);
    expect(h.supportsMaterial).toHaveBeenCalledTimes(1);
  });

  it("lets the newest change decide when an older one answers late", async () => {
    const h = harness();
    const slow = deferred<unknown>();
    h.call.mockImplementationOnce(() => slow.promise);
    const on = h.look.followMaterial(true);
    await Promise.resolve();
    await Promise.resolve();
    await h.look.followMaterial(false);
    slow.resolve(true);
    await on;
    expect(h.mica()).toBe(false);
  });

  it("sends the native theme, none for following the system", () => {
    const h = harness();
    h.look.followAppearance("dark");
    h.look.followAppearance("system");
    expect(h.calls()).toEqual([
      ["window:set_theme", { theme: "dark" }],
      ["window:set_theme", { theme: null }],
    ]);
  });

  it("leaves the window alone in a plain browser", async () => {
    const h = harness({ isDesktop: false });
    h.look.followAppearance("light");
    await h.look.followMaterial(true);
    expect(h.call).not.toHaveBeenCalled();
    expect(h.supportsMaterial).not.toHaveBeenCalled();
  });
});

describe("useThemeAndMaterial", () => {
  let settings: ReturnType<typeof createStore<ThemeSettings>>;
  let look: WindowLook & { followAppearance: ReturnType<typeof vi.fn>; followMaterial: ReturnType<typeof vi.fn> };

  function Root() {
    useThemeAndMaterial(settings, () => look);
    return null;
  }

  beforeEach(() => {
    settings = createStore<ThemeSettings>(() => ({ dark: false, language: "uz", appearance: "system", material: true }));
    look = { followAppearance: vi.fn(), followMaterial: vi.fn(() => Promise.resolve()) };
  });

  afterEach(() => {
    document.documentElement.removeAttribute("data-theme");
  });

  it("puts the theme and language on the document and follows their changes", () => {
    render(<Root />);
    const root = document.documentElement;
    expect([root.getAttribute("data-theme"), root.lang, root.style.colorScheme]).toEqual(["light", "uz", "light"]);
    act(() => settings.setState({ dark: true, language: "ru" }));
    expect([root.getAttribute("data-theme"), root.lang, root.style.colorScheme]).toEqual(["dark", "ru", "dark"]);
  });

  it("follows appearance and material only when they change", () => {
    render(<Root />);
    act(() => settings.setState({ language: "en" }));
    act(() => settings.setState({ appearance: "dark" }));
    act(() => settings.setState({ material: false }));
    expect(look.followAppearance.mock.calls).toEqual([["system"], ["dark"]]);
    expect(look.followMaterial.mock.calls).toEqual([[true], [false]]);
  });
});
