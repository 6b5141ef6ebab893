// The habits page: the three habits with today's progress and reminder status, the sleep
// schedule, and what stands in the way of reminders.
import { useEffect, useState } from "react";
import { NotificationSettings } from "../../shared/notifier/notificationSettings";
import { useTranslate } from "../../shared/settings/settingsStore";
import { desktopWording } from "../../shared/texts/platformWording";
import { Button } from "../../shared/kit/Button";
import { Divider } from "../../shared/kit/Divider";
import { Icon } from "../../shared/kit/Icon";
import { PageShell } from "../../shared/kit/PageShell";
import { useLinked } from "../../shared/feature/frameLinks";
import { deviceSession, isConnected } from "../../device/public";
import { HabitDeliveryLinkStore, idleDelivery } from "./habitDelivery";
import { HabitRow } from "./HabitRow";
import { HabitSettingsDialog } from "./HabitSettingsDialog";
import { HabitStore } from "./habitStore";
import { SleepSection } from "./SleepSection";

const NOW_REFRESH_MS = 30_000;
const idle = idleDelivery();

function DeliverySection({ notificationsAllowed }: { notificationsAllowed: boolean }) {
  const t = useTranslate();
  const connected = deviceSession.store((state) => isConnected(state.snapshot));
  return (
    <section className="habit-section">
      {!notificationsAllowed ? (
        <div className="delivery-row">
          <Icon name="bell" size={16} />
          <span>{t(desktopWording("habits.permission"))}</span>
          {NotificationSettings.available() ? (
            <Button size="compact" icon="openExternal" onClick={() => NotificationSettings.open()}>
              {t("habits.allow")}
            </Button>
          ) : null}
        </div>
      ) : !connected ? (
        <div className="delivery-row">
          <Icon name="laptop" size={16} />
          <span>{t(desktopWording("habits.offline"))}</span>
        </div>
      ) : null}
      <p className="availability">{t(desktopWording("habits.availability"))}</p>
    </section>
  );
}

export function HabitsPage() {
  const t = useTranslate();
  const [now, setNow] = useState(() => Date.now());
  const [editing, setEditing] = useState<string | null>(null);
  const configurations = HabitStore((state) => state.configurations);
  const link = HabitDeliveryLinkStore((state) => state.link);
  const delivery = useLinked(link?.state, (state) => state, idle);

  useEffect(() => {
    link?.refreshAuthorization();
    const timer = setInterval(() => setNow(Date.now()), NOW_REFRESH_MS);
    return () => clearInterval(timer);
  }, [link]);

  const edited = configurations.find((configuration) => configuration.id === editing) ?? null;
  return (
    <PageShell title={t("habits.title")} subtitle={t("habits.subtitle")}>
      <div className="habits">
        <div className="habit-list">
          {configurations.map((configuration) => (
            <HabitRow
              key={configuration.id}
              configuration={configuration}
              delivery={delivery}
              now={now}
              testAvailable={link !== null}
              onSettings={() => setEditing(configuration.id)}
              onTest={() => link?.requestTest(configuration.id)}
            />
          ))}
        </div>
        <Divider />
        <SleepSection device={deviceSession} />
        <Divider />
        <DeliverySection notificationsAllowed={delivery.notificationsAllowed} />
      </div>
      {edited ? <HabitSettingsDialog key={edited.id} configuration={edited} onClose={() => setEditing(null)} /> : null}
    </PageShell>
  );
}

export default HabitsPage;
