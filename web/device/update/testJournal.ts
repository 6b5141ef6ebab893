// An update journal for tests: a valid one for the supported board, to lay a case's changes over.
import type { FirmwareJournal } from "./recovery";

export const journal: FirmwareJournal = {
  format: 1,
  installationID: "inst-7",
  releaseID: "rel_1.5.0",
  serial: "QX-01",
  fromVersion: "1.4.0",
  targetVersion: "1.5.0",
  targetBuild: 42,
  hardware: "esp32s3-amoled-1.64",
  fromSlot: "ota_0",
  targetSlot: "ota_1",
  mayHaveCommitted: false,
  dismissed: false,
};
