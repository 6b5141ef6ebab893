import { afterAll, beforeAll, describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  isSameDay,
  localDayKey,
  localTimeZoneIdentifier,
  minuteOfDay,
  monthGridDays,
  startOfDay,
  weekDays,
} from "./calendarMath";

// Each block switches the process to one zone (Node re-reads TZ when it is assigned) and puts
// the machine's zone back afterwards. Expected instants are written in UTC so that the cases
// say exactly which instant is meant.

const HOUR = 3_600_000;
const utc = (y: number, m: number, d: number, h = 0, min = 0) => Date.UTC(y, m - 1, d, h, min);

function inZone(zone: string, body: () => void): void {
  describe(`in ${zone}`, () => {
    let saved: string | undefined;
    beforeAll(() => {
      saved = process.env.TZ;
      process.env.TZ = zone;
    });
    afterAll(() => {
      if (saved === undefined) delete process.env.TZ;
      else process.env.TZ = saved;
    });
    it("the process runs in the zone", () => {
      expect(localTimeZoneIdentifier()).toBe(zone);
    });
    body();
  });
}

function wallClock(t: number): string {
  const d = new Date(t);
  const two = (n: number) => String(n).padStart(2, "0");
  return `${localDayKey(t)} ${two(d.getHours())}:${two(d.getMinutes())}`;
}

// Clocks jump from 02:00 to 03:00 on 26 March 2023 and from 03:00 back to 02:00 on 29 October.
inZone("Europe/Berlin", () => {
  it.each([
    ["the spring day is 23 hours long", utc(2023, 3, 26, 12), utc(2023, 3, 25, 23), utc(2023, 3, 26, 22), 23],
    ["the autumn day is 25 hours long", utc(2023, 10, 29, 14), utc(2023, 10, 28, 22), utc(2023, 10, 29, 23), 25],
  ])("%s", (_name, inside, midnight, nextMidnight, hours) => {
    expect(startOfDay(inside)).toBe(midnight);
    expect(addDays(midnight, 1)).toBe(nextMidnight);
    expect(addDays(nextMidnight, -1)).toBe(midnight);
    expect((nextMidnight - midnight) / HOUR).toBe(hours);
    expect(wallClock(nextMidnight)).toMatch(/ 00:00$/);
  });

  it.each([
    ["forward over the spring change", utc(2023, 3, 25, 13, 30), 1, "2023-03-26 14:30"],
    ["backward over the spring change", utc(2023, 3, 27, 12, 30), -2, "2023-03-25 14:30"],
    ["forward over the autumn change", utc(2023, 10, 28, 6), 2, "2023-10-30 08:00"],
    ["a week over the autumn change", utc(2023, 10, 25, 21, 59), 7, "2023-11-01 23:59"],
  ])("addDays keeps the wall-clock time %s", (_name, from, n, expected) => {
    expect(wallClock(addDays(from, n))).toBe(expected);
  });

  it("addMonths keeps the wall-clock time across the change", () => {
    expect(wallClock(addMonths(utc(2023, 2, 26, 8), 1))).toBe("2023-03-26 09:00");
    expect(wallClock(addMonths(utc(2023, 11, 29, 8), -1))).toBe("2023-10-29 09:00");
  });

  it("the repeated hour belongs to its day", () => {
    const first = utc(2023, 10, 29, 0, 30); // 02:30 summer time
    const second = utc(2023, 10, 29, 1, 30); // 02:30 standard time
    expect(minuteOfDay(first)).toBe(150);
    expect(minuteOfDay(second)).toBe(150);
    expect(isSameDay(first, second)).toBe(true);
    expect(localDayKey(second)).toBe("2023-10-29");
  });

  it("a month grid over both changes holds only local midnights", () => {
    for (const month of [3, 10]) {
      const days = monthGridDays(utc(2023, month, 15, 10), "ru");
      expect(days.every((d) => wallClock(d).endsWith(" 00:00"))).toBe(true);
      expect(new Set(days.map((d) => localDayKey(d))).size).toBe(days.length);
    }
    expect(monthGridDays(utc(2023, 3, 15, 10), "ru")).toHaveLength(35);
  });
});

// Chile changes its clocks at midnight: on 3 September 2023 the day starts at 01:00 (00:00 never
// happens) and 1 April 2023 runs to 24:00 and then repeats 23:00..24:00.
inZone("America/Santiago", () => {
  it("the changes of 2023 happen at local midnight", () => {
    const spring = utc(2023, 9, 3, 4); // 00:00 at -04
    expect(wallClock(spring - 1)).toBe("2023-09-02 23:59");
    expect(wallClock(spring)).toBe("2023-09-03 01:00");
    const autumn = utc(2023, 4, 2, 3); // 24:00 at -03
    expect(wallClock(autumn - 1)).toBe("2023-04-01 23:59");
    expect(wallClock(autumn)).toBe("2023-04-01 23:00");
  });

  it("the day without a midnight begins at 01:00", () => {
    const dayStart = utc(2023, 9, 3, 4);
    expect(startOfDay(utc(2023, 9, 3, 15))).toBe(dayStart);
    expect(startOfDay(dayStart)).toBe(dayStart);
    expect(addDays(utc(2023, 9, 2, 4), 1)).toBe(dayStart);
    expect((addDays(dayStart, 1) - dayStart) / HOUR).toBe(23);
  });

  it("stepping on from the day without a midnight gets back to midnights", () => {
    const dayStart = utc(2023, 9, 3, 4);
    expect(wallClock(addDays(dayStart, 1))).toBe("2023-09-04 00:00");
    expect(wallClock(addDays(dayStart, 30))).toBe("2023-10-03 00:00");
    expect(wallClock(addMonths(dayStart, 1))).toBe("2023-10-03 00:00");
    expect(wallClock(addMonths(utc(2023, 8, 3, 4), 1))).toBe("2023-09-03 01:00");
    expect(addMonths(utc(2023, 8, 3, 4), 1)).toBe(dayStart);
  });

  it("the 25-hour day keeps one midnight", () => {
    const dayStart = utc(2023, 4, 1, 3); // 00:00 at -03
    expect(startOfDay(utc(2023, 4, 2, 3, 30))).toBe(dayStart); // the second 23:30
    expect(addDays(dayStart, 1)).toBe(utc(2023, 4, 2, 4));
    expect((addDays(dayStart, 1) - dayStart) / HOUR).toBe(25);
  });

  it.each([
    ["en", "2023-09-03", "2023-09-09"],
    ["uz", "2023-08-28", "2023-09-03"],
  ])("the week of Sunday 3 September in %s", (language, first, last) => {
    const days = weekDays(utc(2023, 9, 3, 20), language);
    expect(days.map((d) => localDayKey(d))[0]).toBe(first);
    expect(localDayKey(days[6])).toBe(last);
    expect(days.every((d) => startOfDay(d) === d)).toBe(true);
  });

  it("the September grid is one day value per calendar day", () => {
    const days = monthGridDays(utc(2023, 9, 20, 15), "en");
    expect(days).toHaveLength(35);
    expect(localDayKey(days[0])).toBe("2023-08-27");
    expect(localDayKey(days[34])).toBe("2023-09-30");
    expect(days.every((d) => startOfDay(d) === d)).toBe(true);
    const hours = days.map((d) => new Date(d).getHours());
    expect(hours.filter((h) => h !== 0)).toEqual([1]);
    expect(new Set(days.map((d) => localDayKey(d))).size).toBe(35);
  });
});

// Cuba goes back from 01:00 to 00:00 on 5 November 2023, so that day's midnight happens twice.
inZone("America/Havana", () => {
  it("the day with two midnights starts at the first", () => {
    const first = utc(2023, 11, 5, 4); // 00:00 at -04
    const second = utc(2023, 11, 5, 5); // 00:00 at -05
    expect(wallClock(first)).toBe("2023-11-05 00:00");
    expect(wallClock(second)).toBe("2023-11-05 00:00");
    expect(startOfDay(utc(2023, 11, 5, 17))).toBe(first);
    expect(startOfDay(second + 30 * 60_000)).toBe(first);
    expect(minuteOfDay(second + 30 * 60_000)).toBe(30);
    expect(addDays(first, 1)).toBe(utc(2023, 11, 6, 5));
    expect(addDays(utc(2023, 11, 4, 4), 1)).toBe(first);
  });
});
