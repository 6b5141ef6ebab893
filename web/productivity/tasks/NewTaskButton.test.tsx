import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { createStore } from "../../shared/kit/store";
import { SettingsStore } from "../../shared/settings/settingsStore";
import { NewTaskButton } from "./NewTaskButton";
import { TaskEditorStore } from "./taskEditorStore";

beforeEach(() => {
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language: "en" });
});

describe("NewTaskButton", () => {
  it("opens a new-task editor for its day and is disabled while the tasks failed to load", () => {
    const summary = createStore(() => ({ loadError: false, openToday: 0, active: 0, scheduledToday: 0 }));
    linkFrame({ tasks: { summary, firstOpenTask: () => null } });
    const day = new Date(2025, 0, 31);
    render(<NewTaskButton defaultDate={day} />);
    const button = screen.getByRole("button", { name: "New task" }) as HTMLButtonElement;
    fireEvent.click(button);
    expect(TaskEditorStore.getState().editor).toMatchObject({ mode: "new", defaultDate: day });
    act(() => summary.setState({ loadError: true }));
    expect(button.disabled).toBe(true);
  });
});
