// The statistics section, a daily review built from the moments journal; its moments dialog
// is not part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const statisticsFeature: FeatureRegistration = {
  name: "statistics",
  pages: { statistics: () => import("./StatisticsPage") },
};
