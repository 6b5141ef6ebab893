// What other features may use of the habits feature: the habit store, a habit's count on a
// day, and whether an instant falls in the sleep window. Everything else is the feature's own.
export { countOf, HabitStore } from "./habitStore";
export { isInSleepWindow } from "./sleepSchedule";
