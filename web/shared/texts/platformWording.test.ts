import { describe, expect, it } from "vitest";
import { LANGUAGES } from "./language";
import { desktopSectionTitle, desktopWording } from "./platformWording";
import { translate } from "./textTable";

// The texts that name Windows on the settings and habits pages.
const WINDOWS_WORDED = [
  "settings.startup.title",
  "settings.startup.subtitle",
  "settings.startup.error",
  "win.notificationsOff",
  "habits.permission",
  "habits.offline",
  "habits.availability",
];

describe("the desktop's own wording", () => {
  it.each(WINDOWS_WORDED)("%s names no Windows on Linux, in every language, and stays as it is elsewhere", (key) => {
    expect(desktopWording(key, false)).toBe(key);
    const linux = desktopWording(key, true);
    expect(linux).not.toBe(key);
    for (const language of LANGUAGES) {
      const text = translate(language, linux);
      expect(text, `${linux} (${language})`).not.toBe(linux);
      expect(text).not.toMatch(/Windows/);
    }
  });

  it("heads the desktop section with the desktop's word in the person's language", () => {
    expect(LANGUAGES.map((language) => desktopSectionTitle((key) => translate(language, key), true))).toEqual(["Ish stoli", "Desktop", "Рабочий стол"]);
    expect(desktopSectionTitle((key) => key, false)).toBe("Windows");
  });
});
