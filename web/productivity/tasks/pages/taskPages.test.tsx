import { act, fireEvent, render, screen, within } from "@testing-library/react";
import { afterAll, beforeEach, describe, expect, it, vi } from "vitest";
import { SettingsStore } from "../../../shared/settings/settingsStore";
import { local, makeTask } from "../testTasks";
import { resetPages, seedTasks } from "../testPages";
import { TaskEditorStore } from "../taskEditorStore";
import { TaskStore } from "../taskStore";
import { CalendarPage, movedAnchor } from "./CalendarPage";
import { TasksPage } from "./TasksPage";
import { TodayPage } from "./TodayPage";

const savedZone = process.env.TZ;
process.env.TZ = "Asia/Tashkent";
afterAll(() => {
  if (savedZone === undefined) delete process.env.TZ;
  else process.env.TZ = savedZone;
});

let navigate: ReturnType<typeof resetPages>["navigate"];
beforeEach(() => {
  ({ navigate } = resetPages("en"));
});

const titles = (root: ParentNode = document) => Array.from(root.querySelectorAll(".task-title")).map((e) => e.textContent);

describe("the Today page", () => {
  it("lists today's task under the plan and the overdue one under its own heading, dated", () => {
    const now = Date.now();
    seedTasks([makeTask({ id: "a", title: "Due today", plannedDate: now }), makeTask({ id: "b", title: "Late", plannedDate: now - 3 * 86400e3 })]);
    render(<TodayPage />);
    const [plan, overdue] = Array.from(document.querySelectorAll(".today-list"));
    expect(titles(plan)).toEqual(["Due today"]);
    expect(titles(overdue)).toEqual(["Late"]);
    expect(plan.querySelector(".date")).toBeNull();
    expect(overdue.querySelector(".date.overdue")).not.toBeNull();
    expect(within(document.querySelector(".today-overdue")!).getByText("Overdue")).toBeTruthy();
  });

  it.each([
    ["Aziza Karimova", /^Good (morning|afternoon|evening), Aziza · /],
    ["", /^Good (morning|afternoon|evening) · /],
  ])("greets %j by the first name only", (name, greeting) => {
    SettingsStore.setState({ userName: name });
    render(<TodayPage />);
    expect(document.querySelector(".h-page-header p")?.textContent).toMatch(greeting);
  });

  it("shows the load error in place of its content, with new tasks refused", () => {
    seedTasks([]);
    TaskStore.setState({ loadError: "workflow.loadError" });
    render(<TodayPage />);
    expect(screen.getByText("Couldn't load tasks")).toBeTruthy();
    expect((screen.getByRole("button", { name: "New task" }) as HTMLButtonElement).disabled).toBe(true);
    expect(document.querySelector(".today-focus")).toBeNull();
  });

  it("opens the habits from their metric", () => {
    render(<TodayPage />);
    fireEvent.click(document.querySelector(".today-metric.clickable")!);
    expect(navigate).toHaveBeenCalledWith("habits");
  });
});

describe("the Tasks page", () => {
  beforeEach(() => {
    seedTasks([
      makeTask({ id: "a", title: "Write slides" }),
      makeTask({ id: "b", title: "Read", status: "completed", isCompleted: true, completedAt: Date.now() }),
    ]);
  });

  it("shows no results, not an empty filter, for a search that matches nothing", () => {
    render(<TasksPage />);
    fireEvent.click(screen.getByRole("radio", { name: "Completed" }));
    expect(titles()).toEqual(["Read"]);
    fireEvent.change(screen.getByRole("textbox", { name: "Search tasks" }), { target: { value: "zzz" } });
    expect(screen.getByText("No matching tasks")).toBeTruthy();
    expect(screen.getByText("Found: 0")).toBeTruthy();
    expect(screen.queryByText("No completed tasks")).toBeNull();
  });

  it("clears a search on Escape without passing the key on", () => {
    render(<TasksPage />);
    const seen: string[] = [];
    document.addEventListener("keydown", (event) => seen.push(event.key));
    const search = screen.getByRole("textbox", { name: "Search tasks" }) as HTMLInputElement;
    fireEvent.change(search, { target: { value: "slides" } });
    expect(titles()).toEqual(["Write slides"]);
    fireEvent.keyDown(search, { key: "Escape" });
    expect(search.value).toBe("");
    expect(seen).toEqual([]);
    fireEvent.keyDown(search, { key: "Escape" });
    expect(seen).toEqual(["Escape"]);
  });

  it("opens a new task for today when the shell asks, also when it asked just before the page showed", () => {
    act(() => TaskEditorStore.requestNewTask());
    render(<TasksPage />);
    expect(TaskEditorStore.getState().editor).toMatchObject({ mode: "new" });
    act(() => TaskEditorStore.closeTaskEditor());
    act(() => TaskEditorStore.requestNewTask());
    expect(TaskEditorStore.getState().editor).toMatchObject({ mode: "new" });
  });
});

describe("the Calendar page", () => {
  it("shows two chips and counts the rest on a busy day", () => {
    const today = Date.now();
    seedTasks(["a", "b", "c", "d", "e"].map((id) => makeTask({ id, title: `Task ${id}`, plannedDate: today })));
    render(<CalendarPage />);
    const cell = document.querySelector(".day-cell.today")!;
    expect(cell.querySelectorAll(".chip")).toHaveLength(2);
    expect(cell.querySelector(".more")?.textContent).toBe("+3 more");
    expect(cell.getAttribute("aria-label")).toMatch(/, tasks: 5$/);
  });

  it.each([
    [1200, true],
    [900, false],
  ])("at a width of %d, draws the agenda beside the calendar (%s) from the first frame", (width, wide) => {
    const clientWidth = vi.spyOn(Element.prototype, "clientWidth", "get").mockImplementation(function (this: Element) {
      return this.classList.contains("calendar") ? width : 0;
    });
    render(<CalendarPage />);
    expect(document.querySelector(".calendar-layout")?.classList.contains("wide")).toBe(wide);
    clientWidth.mockRestore();
  });

  it("draws a later visit in the layout it was last drawn in, not first narrow and then wide", () => {
    const clientWidth = vi.spyOn(Element.prototype, "clientWidth", "get").mockImplementation(function (this: Element) {
      return this.classList.contains("calendar") ? 1200 : 0;
    });
    render(<CalendarPage />).unmount();
    // Class changes of the layout once it is in the page: its first drawing was the wrong one.
    const observer = new MutationObserver(() => {});
    observer.observe(document.body, { attributes: true, attributeFilter: ["class"], subtree: true });
    render(<CalendarPage />);
    const changed = observer
      .takeRecords()
      .filter((record) => record.target instanceof Element && record.target.classList.contains("calendar-layout"));
    observer.disconnect();
    expect(document.querySelector(".calendar-layout")?.classList.contains("wide")).toBe(true);
    expect(changed).toEqual([]);
    clientWidth.mockRestore();
  });

  it.each([
    ["week", local(2025, 5, 7, 10), 1, local(2025, 5, 14, 10)],
    ["week", local(2025, 5, 7, 10), -1, local(2025, 4, 30, 10)],
    ["month", local(2025, 1, 31, 10), 1, local(2025, 2, 28, 10)],
  ] as const)("moves a %s view from %d by %d", (view, anchor, step, expected) => {
    expect(movedAnchor(anchor, view, step)).toBe(expected);
  });

  it("selects the new anchor's day when moving, and opens the editor on the selected day", () => {
    render(<CalendarPage />);
    fireEvent.click(screen.getByRole("radio", { name: "Week" }));
    const selected = () => document.querySelector(".week-row.selected .week-date strong")?.textContent;
    const before = Number(selected());
    fireEvent.click(screen.getByRole("button", { name: "Next" }));
    const expected = new Date(Date.now() + 7 * 86400e3).getDate();
    expect(Number(selected())).toBe(expected);
    expect(before).not.toBe(expected);
    fireEvent.click(within(document.querySelector(".agenda-head")!).getByRole("button", { name: "Add task" }));
    const editor = TaskEditorStore.getState().editor;
    expect(editor?.mode === "new" && editor.defaultDate.getDate()).toBe(expected);
  });
});
