import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { asCall } from "../../test/fakeCall";
import { CaptionButtons } from "./CaptionButtons";
import { dragRegionHandlers, type WindowCommands } from "./windowChrome";

let maximized: boolean;
let call: ReturnType<typeof vi.fn>;
let target: WindowCommands;

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  maximized = false;
  call = vi.fn(async (command: string) => (command === "window:is_maximized" ? maximized : null));
  target = { isDesktop: true, call: asCall(call) };
});

const commands = () => call.mock.calls.map(([command]) => command);

describe("CaptionButtons", () => {
  it("runs the window's commands", async () => {
    render(<CaptionButtons window={target} />);
    await act(async () => undefined);
    for (const name of ["Minimize", "Maximize", "Close"]) fireEvent.click(screen.getByRole("button", { name }));
    expect(commands()).toEqual(["window:is_maximized", "window:minimize", "window:toggle_maximize", "window:close"]);
  });

  it("offers to restore once the window reports maximized after a resize", async () => {
    render(<CaptionButtons window={target} />);
    await act(async () => undefined);
    expect(screen.getByRole("button", { name: "Maximize" })).toBeTruthy();
    maximized = true;
    await act(async () => {
      window.dispatchEvent(new Event("resize"));
    });
    expect(screen.getByRole("button", { name: "Restore" })).toBeTruthy();
  });

  it("asks nothing of a window in a plain browser", () => {
    target.isDesktop = false;
    render(<CaptionButtons window={target} />);
    expect(target.call).not.toHaveBeenCalled();
  });
});

describe("drag regions", () => {
  function press(handlers: ReturnType<typeof dragRegionHandlers>, onButton: boolean, detail = 1) {
    const region = document.createElement("div");
    const button = document.createElement("button");
    region.append(button);
    handlers.onMouseDown({ button: 0, detail, target: onButton ? button : region } as never);
  }

  it.each([
    ["a press on the region moves the window", false, 1, ["window:start_dragging"]],
    ["a press on a control inside does not", true, 1, []],
    ["the second press of a double click does not", false, 2, []],
  ])("%s", (_case, onButton, detail, expected) => {
    press(dragRegionHandlers(target), onButton, detail);
    expect(commands()).toEqual(expected);
  });

  it("maximizes or restores on a double click", () => {
    dragRegionHandlers(target).onDoubleClick({ target: document.body } as never);
    expect(commands()).toEqual(["window:toggle_maximize"]);
  });
});
