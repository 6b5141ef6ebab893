// What the habits page reads of the reminder delivery loop. The loop plugs itself in here when
// it runs; until then the page shows every habit as idle and offers no test reminder.
import { createStore } from "../../shared/kit/store";
import type { ObservableStore } from "../../shared/feature/startServices";

export type DeliveryFeedback = "queued" | "sending" | "sentDevice" | "sentMac" | "retry";
export type DeliveryBlock = "sleepWait" | "updateWait" | "focusWait";

export interface HabitDeliveryState {
  // The habit whose reminder is being delivered.
  activeID: string | null;
  pendingIDs: readonly string[];
  feedback: Readonly<Record<string, DeliveryFeedback>>;
  blockReason: DeliveryBlock | null;
  notificationsAllowed: boolean;
}

export interface HabitDeliveryLink {
  state: ObservableStore<HabitDeliveryState>;
  refreshAuthorization(): void;
  requestTest(habitId: string): void;
}

export function idleDelivery(): HabitDeliveryState {
  return { activeID: null, pendingIDs: [], feedback: {}, blockReason: null, notificationsAllowed: true };
}

export const HabitDeliveryLinkStore = createStore<{ link: HabitDeliveryLink | null }>(() => ({ link: null }));

export function linkHabitDelivery(link: HabitDeliveryLink | null): void {
  HabitDeliveryLinkStore.setState({ link });
}
