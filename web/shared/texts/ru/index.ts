// Every Russian text, loaded as a module of its own when Russian is first drawn.
import type { LanguageTexts } from "../languageTexts";
import { cloudTexts } from "./cloud";
import { commonTexts } from "./common";
import { deviceTexts } from "./device";
import { firmwareTexts } from "./firmware";
import { focusTexts } from "./focus";
import { habitTexts } from "./habits";
import { linuxTexts } from "./linux";
import { noteTexts } from "./notes";
import { onboardingTexts } from "./onboarding";
import { settingsTexts } from "./settings";
import { taskTexts } from "./tasks";
import { countForms } from "./counts";

export const texts: LanguageTexts = {
  areas: [commonTexts, cloudTexts, deviceTexts, firmwareTexts, focusTexts, habitTexts, linuxTexts, noteTexts, onboardingTexts, settingsTexts, taskTexts],
  counts: countForms,
};
