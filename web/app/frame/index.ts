// The main window's frame: its root component, the frame store, navigation and the shell's
// actions, and the links through which the features plug into it.
export { AppRoot } from "./AppRoot";
export { NewTaskButton, type NewTaskButtonProps } from "./NewTaskButton";
export {
  UiStore,
  SECTIONS,
  isSection,
  openShortcuts,
  closeShortcuts,
  type Section,
  type UiState,
  type TaskEditorRequest,
  type EditedTask,
  type MomentsSnapshot,
} from "./uiStore";
export { Navigator, CELEBRATION_MS } from "./navigator";
export { ShellActions } from "./shellActions";
export { AutostartSync } from "./autostartSync";
export { SECTION_ICONS } from "./sections";
export { FRAME_REGISTRY } from "./registry";
export type {
  ComponentLoader,
  FrameRegistry,
  MomentsDialogProps,
  SupportScreenProps,
  TaskEditorProps,
} from "./registry";
export { linkFrame } from "./links";
export type {
  ConnectionState,
  DeviceLink,
  FirmwareLink,
  FocusLink,
  FrameLinks,
  GuardLink,
  HabitRemindersLink,
  HabitsLink,
  NotesLink,
  OnboardingLink,
  SupportLink,
  TaskSummary,
  TasksLink,
} from "./links";
export { frameStartServices, type FrameStartServices } from "./startServices";
