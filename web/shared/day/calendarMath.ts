// Calendar arithmetic in the computer's local time zone.
//
// Everything goes through the platform's local date fields, so a day that a daylight-saving
// change makes 23 or 25 hours long still counts as one day. A "local day value" is the first
// instant of a local calendar day; in zones whose clocks jump at midnight that instant can be
// 01:00, so day values are recognised as "the first instant of their day", never as "00:00".

import { nativeWindowInfo } from "../../core/native";
import { engineZoneName } from "./zoneNames";

export type Instant = number;

// The languages whose week starts on Sunday; every other language starts on Monday.
const SUNDAY_FIRST = new Set(["en"]);

interface LocalFields {
  year: number;
  month: number;
  day: number;
  hours: number;
  minutes: number;
  seconds: number;
  millis: number;
}

function fieldsOf(t: Instant): LocalFields {
  const d = new Date(t);
  return {
    year: d.getFullYear(),
    month: d.getMonth(),
    day: d.getDate(),
    hours: d.getHours(),
    minutes: d.getMinutes(),
    seconds: d.getSeconds(),
    millis: d.getMilliseconds(),
  };
}

// The instant of a local wall-clock time. Month and day may overflow (day 0, month 12): the
// platform carries them. A wall time that a daylight-saving gap skips lands just after the gap;
// one that occurs twice resolves to its first occurrence.
function localInstant(f: LocalFields): Instant {
  const d = new Date(f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.millis);
  // The Date constructor reads years 0..99 as 1900..1999.
  if (f.year >= 0 && f.year <= 99) d.setFullYear(f.year, f.month, f.day);
  return d.getTime();
}

export function startOfDay(t: Instant): Instant {
  const f = fieldsOf(t);
  return localInstant({ ...f, hours: 0, minutes: 0, seconds: 0, millis: 0 });
}

// The wall-clock time that `t` stands for. The first instant of a day stands for midnight even
// when midnight itself was skipped, so shifting a day value gives a day value.
function wallTime(t: Instant): LocalFields {
  const f = fieldsOf(t);
  if (t === startOfDay(t)) return { ...f, hours: 0, minutes: 0, seconds: 0, millis: 0 };
  return f;
}

export function addDays(t: Instant, n: number): Instant {
  const f = wallTime(t);
  return localInstant({ ...f, day: f.day + Math.trunc(n) });
}

export function addMonths(t: Instant, n: number): Instant {
  const f = wallTime(t);
  const month = f.month + Math.trunc(n);
  // Noon: no daylight-saving gap can move it into another day.
  const lastDay = new Date(localInstant({ ...f, month: month + 1, day: 0, hours: 12 })).getDate();
  return localInstant({ ...f, month, day: Math.min(f.day, lastDay) });
}

export function isSameDay(a: Instant, b: Instant): boolean {
  return startOfDay(a) === startOfDay(b);
}

export function isSameMonth(a: Instant, b: Instant): boolean {
  const x = new Date(a);
  const y = new Date(b);
  return x.getFullYear() === y.getFullYear() && x.getMonth() === y.getMonth();
}

function pad(value: number, width: number): string {
  return String(value).padStart(width, "0");
}

// YYYY-MM-DD of the local date; the key that day-keyed documents use.
export function localDayKey(t: Instant = Date.now()): string {
  const d = new Date(t);
  const year = d.getFullYear();
  const yearText = year < 0 ? `-${pad(-year, 4)}` : pad(year, 4);
  return `${yearText}-${pad(d.getMonth() + 1, 2)}-${pad(d.getDate(), 2)}`;
}

export function minuteOfDay(t: Instant): number {
  const d = new Date(t);
  return d.getHours() * 60 + d.getMinutes();
}

// Any number as a minute of the day, 0..1439: rounded, held to the day, 0 when not a number.
// What a time picker shows of a stored minute and what the device is sent are both this.
export function wholeMinuteOfDay(minute: number): number {
  return Number.isFinite(minute) ? Math.min(1439, Math.max(0, Math.round(minute))) : 0;
}

export function atTimeOfDay(t: Instant, hour: number, minute: number): Instant {
  const f = fieldsOf(t);
  return localInstant({ ...f, hours: hour, minutes: minute, seconds: 0, millis: 0 });
}

// The zone the program names as it starts the page, and the page's offsets from UTC in winter
// and summer as they were then: a system that changes its zone later changes those.
let programZone: { name: string; offsets: string } | null | undefined;

function zoneOffsets(): string {
  return `${new Date(2026, 0, 1).getTimezoneOffset()}/${new Date(2026, 6, 1).getTimezoneOffset()}`;
}

// A database name ("America/Argentina/Buenos_Aires", "Etc/GMT+5"), never anything else the
// page would then store.
const ZONE_NAME = /^[A-Za-z][A-Za-z0-9_+-]*(\/[A-Za-z0-9_+-]+)*$/;

// The local time zone's name as the engine writes it. The program hands it in: asking the
// engine would load its locale library into the page process for good. Without it, or once
// the system's zone has changed, the engine is asked.
export function localTimeZoneIdentifier(): string {
  if (programZone === undefined) {
    const name = nativeWindowInfo()?.timeZone;
    programZone = typeof name === "string" && ZONE_NAME.test(name) ? { name: engineZoneName(name), offsets: zoneOffsets() } : null;
  }
  if (programZone && programZone.offsets === zoneOffsets()) return programZone.name;
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
  } catch {
    return "UTC";
  }
}

// 0 is Sunday, 1 Monday.
export function firstWeekday(language: string): 0 | 1 {
  return SUNDAY_FIRST.has(language) ? 0 : 1;
}

export function weekDays(t: Instant, language: string): Instant[] {
  const day = startOfDay(t);
  const back = (new Date(day).getDay() - firstWeekday(language) + 7) % 7;
  const first = addDays(day, -back);
  return [0, 1, 2, 3, 4, 5, 6].map((i) => addDays(first, i));
}

// The days a month calendar shows: whole weeks from the week of the 1st through the week of
// the month's last day (28, 35 or 42 days).
export function monthGridDays(t: Instant, language: string): Instant[] {
  const f = fieldsOf(t);
  const firstOfMonth = localInstant({ ...f, day: 1, hours: 0, minutes: 0, seconds: 0, millis: 0 });
  const lastOfMonth = localInstant({ ...f, month: f.month + 1, day: 0, hours: 0, minutes: 0, seconds: 0, millis: 0 });
  const from = weekDays(firstOfMonth, language)[0];
  const through = weekDays(lastOfMonth, language)[6];
  const days: Instant[] = [];
  for (let day = from; day <= through; day = addDays(day, 1)) days.push(day);
  return days;
}
