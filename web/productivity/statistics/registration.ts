// The statistics section, a daily review built from the moments journal, and the moments
// dialog that turns a snapshot into a card for the device, an image or a PDF.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const statisticsFeature: FeatureRegistration = {
  name: "statistics",
  pages: { statistics: () => import("./StatisticsPage") },
  screens: { moments: () => import("./dialog/MomentsDialog") },
};
