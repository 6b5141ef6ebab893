// The links between features that only the app may make, since a feature never imports
// another's session or journal: the moments journal goes into the document client before
// any store reads a document, the stores get the device session and the journal (before the
// start sequence inits them), the focus timer gets the tasks it credits and its lines in the
// device's vocabulary, the device session gets the moment card's and the note's
// lines, and the firmware updater gets the cloud's release operations, the focus timer and
// the heartbeat that proves a restarted device to the cloud.
import { firmwareCloud } from "../../cloud/firmwareCloud";
import { documents } from "../../core/documents";
import { deviceHeartbeat } from "../../cloud/deviceHeartbeat";
import { deviceSession } from "../../device/deviceSession";
import { focusDeviceLines } from "../../device/focusLines";
import { firmwareUpdater } from "../../device/update/firmwareService";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { linkReminderDevice } from "../../productivity/habits/habitReminders";
import { linkNoteDevice } from "../../productivity/notes/mainNoteStore";
import { noteEncoders } from "../../productivity/notes/noteDevice";
import { momentEncoders } from "../../productivity/statistics/deviceMoment";
import { momentsJournal } from "../../productivity/journal/momentsJournal";
import { focusTasks } from "../../productivity/tasks/focusTasks";
import { TaskStore } from "../../productivity/tasks/taskStore";

export function linkFeatureStores(): void {
  documents.attachJournal(momentsJournal);
  deviceSession.attachEncoders(momentEncoders);
  deviceSession.attachEncoders(noteEncoders);
  TaskStore.link({ device: deviceSession, journal: momentsJournal });
  FocusTimer.link({ device: focusDeviceLines(deviceSession), journal: momentsJournal, tasks: focusTasks(TaskStore) });
  linkNoteDevice(deviceSession);
  linkReminderDevice(deviceSession);
  firmwareUpdater.link({ cloud: firmwareCloud, focusActive: () => FocusTimer.active() });
  firmwareUpdater.attachHeartbeat(deviceHeartbeat);
}
