// The screens the main window's root keeps beside the frame, and what each is handed. A
// feature fills the slot of a screen it owns; a slot nobody fills is not shown.
import type { ComponentType } from "react";

// Loads a page's or screen's module on first use, so its code arrives only when first shown.
export type ComponentLoader<P> = () => Promise<{ default: ComponentType<P> }>;

// What a page asks of its drawings out of sight, made before its first visit so that the visit
// costs what a later one does: `effects` draws it with its effects and refs as well, for a
// page whose effects do nothing while it is outside the document (its first visit then runs
// code that has run before); `rehearsals` is how many times it is rehearsed instead of the
// usual count; `prepare` asks, before the first drawing, what the page would otherwise ask when
// shown and draw again on the answer (only what reads, never what changes anything), so that
// its drawings ahead and its visits start with the answer.
export interface PageRehearsal {
  effects?: boolean;
  rehearsals?: number;
  prepare?: () => Promise<unknown>;
}

// A page's component, which may carry what it asks of its rehearsals.
export type RehearsedPage = ComponentType & { rehearsal?: PageRehearsal };

// What the editor reads of the task it edits. The task store's records have this shape;
// the editor still checks the texts it is handed before it shows them.
export interface EditedTask {
  id: string;
  title: string;
  plannedDate: number | null;
  plannedTime: number | null;
  focusDurationSec: number;
  tag: string;
  priority: string;
  status: string;
}

// The statistics snapshot whose moments view is open; its shape belongs to the statistics.
export type MomentsSnapshot = unknown;

// Every opened editor has a fresh id: the editor is keyed by it, so a new editor never
// inherits the state of the previous one.
export type TaskEditorRequest =
  | { id: number; mode: "new"; defaultDate: Date }
  | { id: number; mode: "edit"; task: EditedTask };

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

export interface FeatureScreens {
  // Shown instead of the frame until onboarding is complete.
  onboarding: ComponentLoader<object>;
  // Shown while a task editor is open.
  taskEditor: ComponentLoader<TaskEditorProps>;
  noteEditorHost: ComponentLoader<object>;
  quickNoteEditor: ComponentLoader<object>;
  // Shown while a statistics snapshot's moments are open.
  moments: ComponentLoader<MomentsDialogProps>;
  // Shown while the support screen is presented.
  support: ComponentLoader<SupportScreenProps>;
}
