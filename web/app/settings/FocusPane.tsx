// The focus pane: the daily goal, the completion sound, notifications and their permission,
// the note restore switches and the focus guard.
import { useEffect, useState } from "react";
import { GuardSettingsPanel } from "../../guard/GuardSettingsPanel";
import { Button } from "../../shared/kit/Button";
import { Icon } from "../../shared/kit/Icon";
import { Stepper } from "../../shared/kit/Stepper";
import { NotificationSettings } from "../../shared/notifier/notificationSettings";
import { SettingsRow, SettingsSection, ToggleRow } from "../../shared/settings/SettingsBlocks";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { desktopWording, failedTestWording } from "../../shared/texts/platformWording";
import { FocusTimer } from "../../productivity/focus/focusTimer";
import { SettingsOwners } from "./settingsOwners";

export const GOAL_MIN = 1;
export const GOAL_MAX = 24;

function NotificationStatus() {
  const t = useTranslate();
  const [allowed, setAllowed] = useState<boolean | null>(null);
  const [tested, setTested] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    void SettingsOwners.notificationsAllowed().then((answer) => live && setAllowed(answer));
    return () => {
      live = false;
    };
  }, []);
  const test = async () => setTested(await SettingsOwners.testNotification().catch(() => false));

  return (
    <div className="set-row set-status">
      <div className="set-status-text">
        {allowed === false ? (
          <span className="set-warning">
            <Icon name="warning" size={14} />
            {t(desktopWording("win.notificationsOff"))}
          </span>
        ) : null}
        {tested !== null ? <span className={tested ? "set-ok" : "set-warning"}>{t(tested ? "habits.sentMac" : failedTestWording())}</span> : null}
      </div>
      <span className="set-control">
        <Button size="compact" icon="bell" onClick={() => void test()}>
          {t("win.testNotification")}
        </Button>
        {NotificationSettings.available() ? (
          <Button size="compact" variant="ghost" icon="openExternal" onClick={() => NotificationSettings.open()}>
            {t("win.openNotificationSettings")}
          </Button>
        ) : null}
      </span>
    </div>
  );
}

export function FocusPane() {
  const t = useTranslate();
  const dailyGoal = FocusTimer((state) => state.dailyGoal);
  const sound = FocusTimer((state) => state.completionSoundEnabled);
  const settings = SettingsStore((state) => state);

  return (
    <>
      <SettingsSection title={t("settings.tab.focus")}>
        <SettingsRow
          icon="target"
          title={t("settings.focus.goal")}
          control={
            <>
              <span className="goal-value">{dailyGoal}</span>
              <Stepper className="goal-stepper" value={dailyGoal} min={GOAL_MIN} max={GOAL_MAX} label={t("settings.focus.goal")} onChange={(goal) => FocusTimer.setDailyGoal(goal)} />
            </>
          }
        />
        <ToggleRow
          icon="speaker"
          title={t("focus.sound")}
          subtitle={t("settings.focus.sound.subtitle")}
          checked={sound}
          onChange={(enabled) => FocusTimer.setCompletionSound(enabled)}
        />
      </SettingsSection>

      <SettingsSection title={t("settings.section.behavior")}>
        <ToggleRow
          icon="bell"
          title={t("settings.behavior.notifications")}
          subtitle={t("settings.behavior.notifications.subtitle")}
          checked={settings.notificationsEnabled}
          onChange={(enabled) => SettingsStore.setNotifications(enabled)}
        />
        <NotificationStatus />
        <ToggleRow
          icon="note"
          title={t("settings.behavior.restoreFocusNote")}
          subtitle={t("settings.behavior.restoreFocusNote.subtitle")}
          checked={settings.restorePinnedNoteAfterFocus}
          onChange={(enabled) => SettingsStore.setRestoreAfterFocus(enabled)}
        />
        <ToggleRow
          icon="refresh"
          title={t("settings.behavior.restoreReconnect")}
          subtitle={t("settings.behavior.restoreReconnect.subtitle")}
          checked={settings.restoreNoteAfterReconnect}
          onChange={(enabled) => SettingsStore.setRestoreAfterReconnect(enabled)}
        />
      </SettingsSection>

      <SettingsSection title={t("guard.title")} bare>
        <div className="set-card" style={{ padding: 16 }}>
          <GuardSettingsPanel />
        </div>
      </SettingsSection>
    </>
  );
}
