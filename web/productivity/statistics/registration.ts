// The statistics section and its moments dialog; neither is part of the program yet.
import type { FeatureRegistration } from "../../shared/feature/registration";

export const statisticsFeature: FeatureRegistration = {
  name: "statistics",
  pages: { statistics: null },
};
