import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { TaskEditorRequest } from "../../../shared/feature/screens";
import { FocusTimer } from "../../focus/public";
import { makeTask } from "../testTasks";
import { linkedDevice, resetPages, seedTasks, settle } from "../testPages";
import { TaskStore } from "../taskStore";
import { TaskEditor } from "./TaskEditor";

beforeEach(() => {
  resetPages("en");
});

function open(editor: TaskEditorRequest = { id: 1, mode: "new", defaultDate: new Date() }) {
  const onClose = vi.fn();
  render(<TaskEditor editor={editor} onClose={onClose} />);
  return onClose;
}

const field = () => screen.getByRole("textbox", { name: "Focus length" }) as HTMLInputElement;
const stepperValue = () => screen.getByRole("spinbutton", { name: "Focus length" }).getAttribute("aria-valuenow");
const checkedChip = () => screen.queryByRole("radio", { checked: true })?.textContent ?? null;
const title = () => screen.getByPlaceholderText("Task title");

describe("the duration field", () => {
  it("takes a typed number in range at once and settles the rest when left", () => {
    open();
    fireEvent.change(field(), { target: { value: "50" } });
    expect([stepperValue(), checkedChip()]).toEqual(["50", "50"]);
    fireEvent.change(field(), { target: { value: "300" } });
    expect([field().value, stepperValue()]).toEqual(["300", "50"]);
    fireEvent.blur(field());
    expect([field().value, stepperValue(), checkedChip()]).toEqual(["240", "240", null]);
    fireEvent.change(field(), { target: { value: "" } });
    fireEvent.blur(field());
    expect(field().value).toBe("240");
  });

  it("follows the chips and the stepper", () => {
    open();
    fireEvent.click(screen.getByRole("radio", { name: "5" }));
    expect([field().value, stepperValue()]).toEqual(["5", "5"]);
    fireEvent.click(screen.getByRole("button", { name: "+" }));
    expect([field().value, checkedChip()]).toEqual(["6", null]);
  });
});

describe("saving", () => {
  it("needs a title; Enter saves and Shift+Enter does not", () => {
    seedTasks([]);
    const onClose = open();
    const save = screen.getByRole("button", { name: "Save" }) as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(title(), { target: { value: "   " } });
    fireEvent.keyDown(title(), { key: "Enter" });
    expect(TaskStore.getState().tasks).toHaveLength(0);
    fireEvent.change(title(), { target: { value: "Slides" } });
    fireEvent.keyDown(title(), { key: "Enter", shiftKey: true });
    expect(TaskStore.getState().tasks).toHaveLength(0);
    fireEvent.keyDown(title(), { key: "Enter" });
    expect(TaskStore.getState().tasks).toMatchObject([{ title: "Slides", focusDurationSec: 1500, tag: "Deep Work" }]);
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("stores the chosen status of an edited archived task, which shows as open", () => {
    const task = makeTask({ id: "t", title: "Old", status: "archived" });
    seedTasks([task]);
    open({ id: 2, mode: "edit", task });
    expect(screen.getByRole("radio", { name: "To do" }).getAttribute("aria-checked")).toBe("true");
    fireEvent.click(screen.getByRole("radio", { name: "In progress" }));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(TaskStore.getState().tasks[0]).toMatchObject({ title: "Old", status: "inProgress" });
  });
});

describe("a press beside the dialog", () => {
  const pressBackdrop = () => fireEvent.mouseDown(document.querySelector(".h-smoke")!);
  const edited = (): TaskEditorRequest => ({ id: 2, mode: "edit", task: makeTask({ id: "t1", title: "Call mum" }) });

  it.each([
    { name: "closes a new task's empty editor", editor: undefined, type: "", closes: true },
    { name: "closes a new task's editor holding only spaces", editor: undefined, type: "   ", closes: true },
    { name: "keeps a new task's typed title", editor: undefined, type: "Buy milk", closes: false },
    { name: "closes an edited task's unchanged editor", editor: edited(), type: null, closes: true },
    { name: "keeps an edited task's changed title", editor: edited(), type: "Call dad", closes: false },
  ])("$name", ({ editor, type, closes }) => {
    const onClose = open(editor);
    if (type !== null) fireEvent.change(title(), { target: { value: type } });
    pressBackdrop();
    expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
    if (!closes) expect((title() as HTMLTextAreaElement).value).toBe(type);
  });
});

describe("the device lines", () => {
  it.each([
    ["cancelled after typing", "cancel", ["QORVEX:WRITE", "QORVEX:WRITE_STOP"]],
    ["closed by Escape", "escape", ["QORVEX:WRITE", "QORVEX:WRITE_STOP"]],
    ["saved", "save", ["QORVEX:WRITE", "QORVEX:WRITE_STOP", "QORVEX:TASK_ADD:Slides"]],
  ])("of a new task %s", async (_name, how, expected) => {
    const device = await linkedDevice();
    open();
    await act(settle);
    fireEvent.change(title(), { target: { value: "Slides" } });
    if (how === "cancel") fireEvent.click(screen.getByText("Cancel", { selector: ".footer button" }));
    if (how === "escape") fireEvent.keyDown(document, { key: "Escape" });
    if (how === "save") fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(settle);
    expect(device.lines()).toEqual(expected);
  });

  it("while a focus session runs: no write cue, and saving sends only the new task", async () => {
    const device = await linkedDevice();
    FocusTimer.start(null);
    await act(settle);
    const before = device.lines().length;
    open();
    fireEvent.change(title(), { target: { value: "Slides" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(settle);
    expect(device.lines().slice(before).filter((line) => !line.startsWith("QORVEX:FOCUS"))).toEqual(["QORVEX:TASK_ADD:Slides"]);
    FocusTimer.cancel();
  });

  it("of an edited task: none", async () => {
    const device = await linkedDevice();
    const task = makeTask({ id: "t", title: "Old" });
    seedTasks([task]);
    open({ id: 2, mode: "edit", task });
    fireEvent.change(title(), { target: { value: "New" } });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await act(settle);
    expect(device.lines()).toEqual([]);
  });
});
