// Where the frame finds the pages of the sections and the screens it hosts beside them. Each
// entry loads its module on first use, so a page's code arrives only when it is first shown.
// The features fill in their entries as they are built; a section without one shows a
// placeholder with its title, and a missing screen is simply not shown.
import type { ComponentType } from "react";
import type { MomentsSnapshot, Section, TaskEditorRequest } from "./uiStore";

export type ComponentLoader<P> = () => Promise<{ default: ComponentType<P> }>;

export interface TaskEditorProps {
  editor: TaskEditorRequest;
  onClose(): void;
}

export interface MomentsDialogProps {
  snapshot: MomentsSnapshot;
  onClose(): void;
}

export interface SupportScreenProps {
  onClose(): void;
}

export interface FrameRegistry {
  sections: Partial<Record<Section, ComponentLoader<object>>>;
  // Shown instead of the frame until onboarding is complete.
  onboarding?: ComponentLoader<object>;
  // Shown while a task editor is open.
  taskEditor?: ComponentLoader<TaskEditorProps>;
  noteEditorHost?: ComponentLoader<object>;
  quickNoteEditor?: ComponentLoader<object>;
  // Shown while a statistics snapshot's moments are open.
  moments?: ComponentLoader<MomentsDialogProps>;
  // Shown while the support screen is presented.
  support?: ComponentLoader<SupportScreenProps>;
}

// The main window's pages and screens.
export const FRAME_REGISTRY: FrameRegistry = {
  sections: {},
};
