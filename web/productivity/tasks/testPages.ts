// Set-up shared by the tests of the task pages, the editor and the focus page: the main
// window's stores seeded with tasks, and a connected device session whose lines the test reads.
import { vi } from "vitest";
import { documents } from "../../core/documents";
import { focusDeviceLines } from "../../device/public";
import { connectedSession } from "../../device/testing";
import { FocusTimer } from "../focus/public";
import { initialFocusState } from "../focus/testing";
import { emptyLinks, FrameLinkStore, linkFrame } from "../../shared/feature/frameLinks";
import { OverlayStore } from "../../shared/kit/overlayStore";
import { SettingsStore } from "../../shared/settings/settingsStore";
import type { Task } from "./task";
import { initialTaskEditorState, TaskEditorStore } from "./taskEditorStore";
import { focusTasks } from "./focusTasks";
import { buildTaskSnapshot } from "./taskSnapshot";
import { TaskStore } from "./taskStore";
import { taskSummaryStore } from "./taskSummary";

const summary = taskSummaryStore(TaskStore);

export function seedTasks(tasks: Task[], now = Date.now()): void {
  TaskStore.setState({ tasks, snapshot: buildTaskSnapshot(tasks, now), loadError: null });
}

// Resets the shared stores and links a navigator the test can read.
export function resetPages(language: "uz" | "en" | "ru" = "en") {
  // The stores save through the page's document client, which has no program behind it here.
  vi.spyOn(documents, "save").mockImplementation(() => undefined);
  vi.spyOn(documents, "remove").mockImplementation(() => undefined);
  FocusTimer.cancel();
  FocusTimer.setState(initialFocusState(), true);
  FocusTimer.link({ device: null, tasks: focusTasks(TaskStore) });
  TaskStore.link({ device: null });
  seedTasks([]);
  TaskEditorStore.setState(initialTaskEditorState(), true);
  OverlayStore.setState({ menu: null, confirm: null });
  FrameLinkStore.setState(emptyLinks(), true);
  SettingsStore.setState({ language, userName: "" });
  const navigate = vi.fn();
  linkFrame({ navigation: { navigate }, tasks: { summary, firstOpenTask: () => TaskStore.openTasks()[0] ?? null } });
  return { navigate };
}

// A connected device session linked to the tasks and the focus timer; `lines()` lists what
// went to the device after the connection.
export async function linkedDevice() {
  const made = await connectedSession();
  const before = made.client.requests.length;
  TaskStore.link({ device: made.session });
  FocusTimer.link({ device: focusDeviceLines(made.session) });
  const lines = () => made.client.requests.slice(before).map((request) => request.command);
  return { ...made, lines };
}

// Answers the open confirmation.
export function answerConfirm(answer: boolean): void {
  const confirm = OverlayStore.getState().confirm;
  if (!confirm) throw new Error("no confirmation is open");
  confirm.resolve(answer);
}

export async function settle(): Promise<void> {
  for (let i = 0; i < 5; i += 1) await Promise.resolve();
  await new Promise((resolve) => setTimeout(resolve, 0));
}
