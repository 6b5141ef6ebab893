// What the moments dialog reaches outside itself; the program's own by default, fakes in
// tests.
import { deviceSession, isConnected } from "../../../device/public";
import { saveExportFile } from "../../../shared/files/exportFiles";
import { exportInWorker } from "../cards/exportJobs";
import { canvasPngBytes, renderMomentImage } from "../cards/momentArtwork";
import type { MomentDevice } from "../momentPresentation";
import type { MomentProjection } from "../momentProjection";
import { momentsJournal, type Milestone, type MomentsHistory } from "../../journal/public";

export interface MomentsDialogServices {
  journal: {
    momentsHistory(): MomentsHistory;
    readonly momentsLoadFailed: boolean;
    claimMilestone(key: Milestone): boolean;
  };
  device: MomentDevice;
  // A hook: whether the device is connected and can show moments.
  useDeviceLink(): { connected: boolean; supportsMoments: boolean };
  saveFile: typeof saveExportFile;
  renderReport(projection: MomentProjection): Promise<Uint8Array>;
  renderImage(projection: MomentProjection, format: "story" | "square"): Promise<Uint8Array>;
  now(): number;
}

function useDeviceLink() {
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  const supportsMoments = deviceSession.store(() => deviceSession.supportsMoments);
  return { connected, supportsMoments };
}

export const programServices: MomentsDialogServices = {
  journal: momentsJournal,
  device: deviceSession,
  useDeviceLink,
  saveFile: saveExportFile,
  // The report module and its PDF library arrive with the first report.
  renderReport: async (projection) => (await import("../cards/momentReport")).renderMomentReport(projection),
  renderImage: async (projection, format) =>
    (await exportInWorker({ kind: "image", projection, format, scale: 1 })) ?? canvasPngBytes(await renderMomentImage(projection, format, 1)),
  now: () => Date.now(),
};
