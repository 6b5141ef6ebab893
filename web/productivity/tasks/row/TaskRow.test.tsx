import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { OverlayStore, isMenuAction } from "../../../shared/kit/overlayStore";
import { FocusTimer } from "../../focus/public";
import { local, makeTask } from "../testTasks";
import { answerConfirm, linkedDevice, resetPages, seedTasks, settle } from "../testPages";
import { TaskStore } from "../taskStore";
import { TaskRow } from "./TaskRow";

let navigate: ReturnType<typeof resetPages>["navigate"];
const edits: unknown[] = [];

beforeEach(() => {
  ({ navigate } = resetPages("en"));
  edits.length = 0;
});

function renderRow(task = makeTask({ id: "t1", title: "Write report", plannedDate: local(2025, 3, 10) })) {
  seedTasks([task], local(2025, 3, 12, 9));
  render(<TaskRow task={task} onEdit={(edited) => edits.push(edited)} />);
  return task;
}

function menuLabels(): string[] {
  const menu = OverlayStore.getState().menu;
  return (menu?.items ?? []).map((item) => (item === "separator" ? "—" : isMenuAction(item) ? item.label : item.label));
}

describe("TaskRow", () => {
  it("completes once with its device line, and reopening sends nothing", async () => {
    const device = await linkedDevice();
    renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Mark as done: Write report" }));
    await act(settle);
    expect(TaskStore.getState().tasks[0]).toMatchObject({ status: "completed", isCompleted: true });
    expect(device.lines()).toEqual(["QORVEX:TASK_DONE:Write report"]);

    fireEvent.click(screen.getByRole("button", { name: "Reopen: Write report" }));
    await act(settle);
    expect(TaskStore.getState().tasks[0]).toMatchObject({ status: "open", isCompleted: false });
    expect(device.lines()).toEqual(["QORVEX:TASK_DONE:Write report"]);
  });

  it("deletes only after confirmation, then tells the device twice", async () => {
    const device = await linkedDevice();
    renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Actions: Write report" }));
    const remove = OverlayStore.getState().menu!.items.find((item) => isMenuAction(item) && item.label === "Delete");
    act(() => (remove as { onSelect(): void }).onSelect());
    expect(OverlayStore.getState().confirm).toMatchObject({ title: "Delete this task?", danger: true });
    await act(async () => answerConfirm(false));
    await act(settle);
    expect(TaskStore.getState().tasks).toHaveLength(1);
    expect(device.lines()).toEqual([]);

    act(() => (remove as { onSelect(): void }).onSelect());
    await act(async () => answerConfirm(true));
    await act(settle);
    expect(TaskStore.getState().tasks).toHaveLength(0);
    expect(device.lines()).toEqual(["QORVEX:DELETE", "QORVEX:TASK_DELETE:Write report"]);
  });

  it.each([
    ["a planned open task", { plannedDate: local(2025, 3, 10) }, ["Edit", "Reschedule", "Move to today", "Remove date", "Mark as done", "—", "Delete"]],
    ["an unscheduled open task", { plannedDate: null }, ["Edit", "Reschedule", "Move to today", "Mark as done", "—", "Delete"]],
    ["a done task", { status: "completed", isCompleted: true, completedAt: local(2025, 3, 11) }, ["Edit", "Reschedule", "Reopen", "—", "Delete"]],
  ])("offers the menu of %s, at the pointer on a right click too", (_name, fields, labels) => {
    renderRow(makeTask({ id: "t1", title: "Write report", ...fields }));
    fireEvent.click(screen.getByRole("button", { name: "Actions: Write report" }));
    expect(menuLabels()).toEqual(labels);
    act(() => OverlayStore.setState({ menu: null }));
    fireEvent.contextMenu(document.querySelector(".task-row")!, { clientX: 40, clientY: 50 });
    expect(OverlayStore.getState().menu?.anchor).toEqual({ x: 40, y: 50 });
    expect(menuLabels()).toEqual(labels);
  });

  it("marks an overdue plan and hides the focus button of a done task", () => {
    renderRow();
    expect(document.querySelector(".task-meta .date.overdue")?.textContent).toBe("Mar 10");
    expect(screen.getByRole("button", { name: "Start focus: Write report" })).toBeTruthy();
    act(() => TaskStore.completeTask({ id: "t1" }));
    expect(document.querySelector(".task-row")?.className).toBe("task-row completed");
    expect(screen.queryByRole("button", { name: /focus: Write report/ })).toBeNull();
  });

  it("with a session running only opens the focus page, and the session keeps its task", () => {
    const other = makeTask({ id: "t0", title: "Other" });
    FocusTimer.start(other);
    const session = FocusTimer.getState().activeSession;
    renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Open focus: Write report" }));
    expect(navigate).toHaveBeenCalledWith("focus");
    expect(FocusTimer.getState().activeSession).toBe(session);
    FocusTimer.cancel();
  });

  it("starts focus on its task when nothing runs", () => {
    renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Start focus: Write report" }));
    expect(FocusTimer.getState()).toMatchObject({ phase: "running", activeSession: { taskID: "t1" } });
    expect(navigate).toHaveBeenCalledWith("focus");
    FocusTimer.cancel();
  });

  it("edits through the main button and from the menu", () => {
    const task = renderRow();
    fireEvent.click(screen.getByRole("button", { name: "Edit: Write report" }));
    fireEvent.click(screen.getByRole("button", { name: "Actions: Write report" }));
    const items = OverlayStore.getState().menu!.items.filter(isMenuAction);
    act(() => items.slice(0, 2).forEach((item) => item.onSelect?.()));
    expect(edits).toEqual([task, task, task]);
  });
});
