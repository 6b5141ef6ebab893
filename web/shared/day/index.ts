// Day and time utilities shared by the productivity features: local calendar arithmetic, the
// timer clock text, device-safe titles, and the day and time pickers and page frame.
export {
  addDays,
  addMonths,
  atTimeOfDay,
  firstWeekday,
  isSameDay,
  isSameMonth,
  localDayKey,
  localTimeZoneIdentifier,
  minuteOfDay,
  monthGridDays,
  startOfDay,
  weekDays,
  type Instant,
} from "./dates";
export { formatClock } from "./clock";
export { cleanDeviceText, codePointLength, makeDeviceDisplayTitle } from "./deviceText";
export { CalendarView, type CalendarViewProps } from "./CalendarView";
export { DatePicker, type DatePickerProps } from "./DatePicker";
export { TimePicker, type TimePickerProps } from "./TimePicker";
export { PageShell, type PageShellProps } from "../kit/PageShell";
