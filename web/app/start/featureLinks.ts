// The links between features that only the app may make, since a feature never imports
// another's session or journal: the moments journal goes into the document client before
// any store reads a document, the stores get the device session and the journal, and the
// device session gets the moment card's line.
import { documents } from "../../core/documents";
import { deviceSession } from "../../device/deviceSession";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { momentEncoders } from "../../productivity/statistics/deviceMoment";
import { momentsJournal } from "../../productivity/statistics/momentsJournal";
import { TaskStore } from "../../productivity/tasks/taskStore";

export function linkFeatureStores(): void {
  documents.attachJournal(momentsJournal);
  deviceSession.attachEncoders(momentEncoders);
  TaskStore.link({ device: deviceSession, journal: momentsJournal });
  FocusTimer.link({ device: deviceSession, journal: momentsJournal });
}
