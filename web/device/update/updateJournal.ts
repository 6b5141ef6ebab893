// The update journal: the one stored memory of a firmware update, kept from the moment an
// installation is queued until the cloud has accepted its outcome, so that an update cut
// short by a crash, a quit or a lost cable is recognised on the next check.
import { documents as sharedDocuments, type KvDocumentClient } from "../../core/documents";
import type { FirmwareInfo } from "../deviceInfo";
import type { FirmwareManifest } from "./firmwareStore";
import { validJournal, type FirmwareJournal } from "./recovery";
import { FirmwareUpdateError } from "../updateErrors";
import type { OtaSlot } from "../updatePolicy";

export const JOURNAL_DOCUMENT = "qorvex.native.firmware.journal.v1";

type Documents = Pick<KvDocumentClient, "loadResult" | "text" | "save" | "remove">;

export interface UpdateJournal {
  // The stored journal, or null when none is stored. A stored document that is not a valid
  // journal throws: the caller must not take it for "no update under way".
  load(): FirmwareJournal | null;
  // Whether a document is stored, valid or not.
  exists(): boolean;
  // Refuses (throws) a journal that is not valid and stores nothing then.
  save(journal: FirmwareJournal): void;
  clear(): void;
}

// Only the journal's own fields, in their usual order. A flag of the wrong type reads on the
// cautious side: the image may have been committed, and the interruption was not dismissed.
function ownFields(journal: FirmwareJournal): FirmwareJournal {
  return {
    format: 1,
    installationID: journal.installationID,
    releaseID: journal.releaseID,
    serial: journal.serial,
    fromVersion: journal.fromVersion,
    targetVersion: journal.targetVersion,
    targetBuild: journal.targetBuild,
    hardware: journal.hardware,
    fromSlot: journal.fromSlot,
    targetSlot: journal.targetSlot,
    mayHaveCommitted: (journal.mayHaveCommitted as unknown) !== false,
    dismissed: (journal.dismissed as unknown) === true,
  };
}

function storedJournal(value: unknown): FirmwareJournal {
  if (!validJournal(value)) throw new Error("not a valid journal");
  return ownFields(value);
}

export function createUpdateJournal(documents: Documents = sharedDocuments): UpdateJournal {
  return {
    load() {
      const result = documents.loadResult<FirmwareJournal | null>(JOURNAL_DOCUMENT, null, storedJournal);
      if (!result.ok) throw new FirmwareUpdateError("deviceInfoUnavailable", "The stored update journal is not valid.");
      return result.value;
    },
    exists() {
      return documents.text(JOURNAL_DOCUMENT) !== undefined;
    },
    save(journal) {
      if (!validJournal(journal)) throw new FirmwareUpdateError("deviceInfoUnavailable", "The update journal is not valid.");
      documents.save(JOURNAL_DOCUMENT, ownFields(journal));
    },
    clear() {
      documents.remove(JOURNAL_DOCUMENT);
    },
  };
}

// The journal of an update about to be queued: the device it goes to, from which version and
// slot to which. Throws when the device did not say who it is or which slots it has.
export function journalOfUpdate(
  info: FirmwareInfo,
  manifest: FirmwareManifest,
  releaseID: string,
  installationID: string,
  targetBuild: number,
): FirmwareJournal {
  const fromSlot = info.activeSlot;
  const targetSlot = info.nextSlot;
  if (!info.deviceId || !fromSlot || !targetSlot) throw new FirmwareUpdateError("deviceInfoUnavailable");
  return {
    format: 1,
    installationID,
    releaseID,
    serial: info.deviceId,
    fromVersion: info.firmwareVersion,
    targetVersion: manifest.firmwareVersion,
    targetBuild,
    hardware: info.hardwareModel,
    // The journal refuses slot names other than the two OTA slots.
    fromSlot: fromSlot as OtaSlot,
    targetSlot: targetSlot as OtaSlot,
    mayHaveCommitted: false,
    dismissed: false,
  };
}

// Notes, once the device is finishing the new image, that it may run it after the restart, so
// that a recovery does not offer a retry by itself. Throws when no journal is stored.
export function markMayHaveCommitted(journal: UpdateJournal): void {
  const stored = journal.load();
  if (!stored) throw new FirmwareUpdateError("deviceInfoUnavailable");
  journal.save({ ...stored, mayHaveCommitted: true });
}
