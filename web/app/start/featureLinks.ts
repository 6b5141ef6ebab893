// The links between features that only the app may make, since a feature never imports
// another's session or journal: the moments journal goes into the document client before
// any store reads a document, and the stores get the device session and the journal.
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { momentsJournal } from "../../productivity/statistics/momentsJournal";
import { TaskStore } from "../../productivity/tasks/taskStore";

export function linkFeatureStores(): void {
  documents.attachJournal(momentsJournal);
  TaskStore.link({ device: deviceSession, journal: momentsJournal });
  FocusTimer.link({ device: deviceSession, journal: momentsJournal });
}
