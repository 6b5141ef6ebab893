// The general pane: the owner's full name and greeting name, the language, launch at log-on,
// the appearance, the window material, the quick-note shortcut and the tray.
import { useEffect } from "react";
import { SegmentedControl } from "../../shared/kit/SegmentedControl";
import { Select } from "../../shared/kit/Select";
import { TextField } from "../../shared/kit/TextField";
import { SettingsRow, SettingsSection, ToggleRow } from "../../shared/settings/SettingsBlocks";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { APPEARANCES, QUICK_NOTE_SHORTCUTS, type Appearance } from "../../shared/settings/fields";
import { LANGUAGE_NAMES, LANGUAGES } from "../../shared/texts/language";
import { desktopSectionTitle, desktopWording, superKeyName } from "../../shared/texts/platformWording";
import { isLinuxDesktop } from "../../shared/styles/platform";
import { useOsInfo } from "../../shared/osInfo";
import { AutostartSync } from "../frame/autostartSync";
import { OwnerProfileEditor } from "./OwnerProfileEditor";
import { PairingRow } from "./PairingRow";
import { SettingsOwners } from "./settingsOwners";

const APPEARANCE_ICONS = { system: "appearance", light: "sun", dark: "moon" } as const;

// The Super key is written as this desktop names it.
export function shortcutLabel(shortcut: string, offText: string, superKey: string = superKeyName()): string {
  return shortcut === "off" ? offText : shortcut.replace("Super", superKey);
}

export function GeneralPane() {
  const t = useTranslate();
  const settings = SettingsStore((state) => state);
  const info = useOsInfo();
  useEffect(() => void AutostartSync.sync(), []);
  const materialUnavailable = info !== null && !info.material;
  // Linux has no window material: a row that can never be switched on is not shown there.
  const showMaterial = !isLinuxDesktop() || info?.material === true;

  return (
    <>
      <SettingsSection title={t("settings.section.general")}>
        <OwnerProfileEditor />
        <PairingRow />
        <SettingsRow
          icon="person"
          title={t("settings.profile.name")}
          control={
            <TextField
              aria-label={t("settings.profile.name")}
              fieldStyle={{ width: 220 }}
              maxLength={120}
              placeholder={t("settings.profile.name.placeholder")}
              value={settings.userName}
              onChange={(event) => SettingsStore.setUserName(event.target.value)}
            />
          }
        />
        <SettingsRow
          icon="globe"
          title={t("settings.profile.language")}
          control={
            <Select
              width={190}
              label={t("settings.profile.language")}
              value={settings.language}
              options={LANGUAGES.map((language) => ({ value: language, label: LANGUAGE_NAMES[language] }))}
              onChange={(language) => SettingsOwners.updateLanguage(language)}
            />
          }
        />
        <ToggleRow
          icon="power"
          title={t(desktopWording("settings.startup.title"))}
          subtitle={t(desktopWording("settings.startup.subtitle"))}
          checked={settings.launchAtLogin}
          onChange={(enabled) => void AutostartSync.set(enabled)}
        />
        {settings.launchAtLoginError ? <p className="set-error">{t(desktopWording("settings.startup.error"))}</p> : null}
      </SettingsSection>

      <SettingsSection title={t("settings.section.appearance")}>
        <SettingsRow
          icon="appearance"
          title={t("settings.section.appearance")}
          control={
            <SegmentedControl<Appearance>
              className="set-appearance"
              value={settings.appearance}
              options={APPEARANCES}
              label={(appearance) => t(`settings.appearance.${appearance}`)}
              icon={(appearance) => APPEARANCE_ICONS[appearance]}
              onChange={(appearance) => SettingsStore.setAppearance(appearance)}
            />
          }
        />
        {showMaterial ? (
          <ToggleRow
            icon="sparkle"
            title={t("win.material")}
            subtitle={t(materialUnavailable ? "win.materialUnavailable" : "win.materialSubtitle")}
            checked={settings.material}
            disabled={materialUnavailable}
            onChange={(enabled) => SettingsStore.setMaterial(enabled)}
          />
        ) : null}
      </SettingsSection>

      <SettingsSection title={desktopSectionTitle(t)}>
        <SettingsRow
          icon="keyboard"
          title={t("win.shortcut")}
          subtitle={t("win.shortcutSubtitle")}
          control={
            <Select
              width={190}
              label={t("win.shortcut")}
              value={settings.quickNoteShortcut}
              options={QUICK_NOTE_SHORTCUTS.map((shortcut) => ({ value: shortcut, label: shortcutLabel(shortcut, t("win.shortcutOff")) }))}
              onChange={(shortcut) => SettingsOwners.chooseShortcut(shortcut)}
            />
          }
        />
        {settings.shortcutBusy ? <p className="set-error">{t("win.shortcutBusy")}</p> : null}
        <ToggleRow
          icon="tray"
          title={t("win.tray")}
          subtitle={t("win.traySubtitle")}
          checked={settings.keepInTray}
          onChange={(enabled) => SettingsStore.setKeepInTray(enabled)}
        />
      </SettingsSection>
    </>
  );
}
