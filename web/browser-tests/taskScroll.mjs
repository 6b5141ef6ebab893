// Browser tests of the task list drawn in part: on the Tasks page with 1,000 tasks in two
// groups, scrolled deep, every row the view shows is drawn, each where it would stand with
// every row present (the list's gap between rows counted), none overlapping another.

import { readFileSync } from "node:fs";

// Every field of a stored task, as this version writes it: the tasks feature's tests start from
// the same record.
const storedTask = JSON.parse(readFileSync(new URL("../productivity/tasks/storedTaskFixture.json", import.meta.url), "utf8"));

const DAY = 86400000;
const OVERDUE = 400;
const UNSCHEDULED = 600;

// 400 overdue tasks, then 600 without a day; each group in the order of `sortOrder`.
function tasksScript() {
  const today = new Date();
  today.setHours(0, 0, 0, 0);
  const tasks = [];
  for (let i = 0; i < OVERDUE + UNSCHEDULED; i++) {
    const overdue = i < OVERDUE;
    const created = today.getTime() - 10 * DAY;
    tasks.push({
      ...storedTask,
      id: `t-${String(i).padStart(4, "0")}`,
      title: `Task ${i}`,
      deviceDisplayTitle: `Task ${i}`,
      displayTitle: `Task ${i}`,
      plannedDate: overdue ? today.getTime() - 2 * DAY : null,
      createdAt: created,
      updatedAt: created,
      sortOrder: i,
    });
  }
  const key = (name) => `qorvex.preview.kv:qorvex.native.${name}`;
  return [
    `localStorage.setItem(${JSON.stringify(key("language"))}, ${JSON.stringify(JSON.stringify("en"))});`,
    `localStorage.setItem(${JSON.stringify(key("tasks.v1"))}, ${JSON.stringify(JSON.stringify(tasks))});`,
  ].join("\n");
}

// Runs in the page: each task list's drawn rows and spacers against the view. A row's index
// in its list comes from its task's number.
function layoutOfLists() {
  const scroller = document.querySelector(".tasks").closest(".h-page-scroll");
  const view = scroller.getBoundingClientRect();
  return [...document.querySelectorAll(".tasks .v-list")].map((list) => {
    const box = list.getBoundingClientRect();
    const gap = parseFloat(getComputedStyle(list).rowGap) || 0;
    const pieces = [...list.children].map((child) => {
      const rect = child.getBoundingClientRect();
      const key = child.dataset.virtualKey;
      return { key: key ?? null, number: key ? Number(key.slice(2)) : null, top: rect.top - box.top, height: rect.height };
    });
    return { top: box.top - view.top, height: box.height, viewHeight: view.height, gap, pieces };
  });
}

// What is wrong with one list's layout, or null: `first` is the number of its first task and
// `count` its length.
function listFault(list, first, count) {
  const rows = list.pieces.filter((piece) => piece.key !== null);
  if (rows.length === 0) return list.top + list.height < 0 || list.top > list.viewHeight ? null : "no rows drawn in the view";
  const pitch = rows[0].height + list.gap;
  const near = (a, b) => Math.abs(a - b) <= 0.5;
  if (!near(list.height, count * pitch - list.gap)) return `the list is ${list.height} px high, not ${count * pitch - list.gap}`;
  let end = -Infinity;
  for (const row of rows) {
    const index = row.number - first;
    if (!near(row.top, index * pitch)) return `row ${index} stands at ${row.top}, not ${index * pitch}`;
    if (row.top < end - 0.5) return `row ${index} overlaps the row before it`;
    end = row.top + row.height;
  }
  // Every row that meets the view is drawn.
  const firstShown = Math.max(0, Math.floor(-list.top / pitch));
  const lastShown = Math.min(count - 1, Math.floor((list.viewHeight - list.top) / pitch));
  const drawn = new Set(rows.map((row) => row.number - first));
  for (let index = firstShown; index <= lastShown; index++) if (!drawn.has(index)) return `row ${index} is in the view but not drawn`;
  return null;
}

export function taskScrollTests({ openPage }) {
  return [
    [
      "the Tasks page with 1,000 tasks draws the rows the view shows, in their places, at every depth",
      async (browser, base) => {
        const { page, seen, close } = await openPage(browser, `${base}?app`, {
          context: { viewport: { width: 1200, height: 800 } },
          initScript: { content: tasksScript() },
        });
        try {
          await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
          await page.locator(".nav-row", { hasText: "Tasks" }).click();
          await page.locator(".tasks .task-row").first().waitFor({ timeout: 5000 });
          const groups = [
            [0, OVERDUE],
            [OVERDUE, UNSCHEDULED],
          ];
          for (const depth of [0, 0.13, 0.38, 0.5, 0.77, 1]) {
            await page.evaluate((share) => {
              const scroller = document.querySelector(".tasks").closest(".h-page-scroll");
              scroller.scrollTop = share * (scroller.scrollHeight - scroller.clientHeight);
            }, depth);
            // The scroll's rows are drawn within a few frames.
            let faults = [];
            const deadline = Date.now() + 5000;
            do {
              await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
              const lists = await page.evaluate(layoutOfLists);
              if (lists.length !== groups.length) throw new Error(`${lists.length} task lists, not ${groups.length}`);
              faults = lists.map((list, i) => listFault(list, ...groups[i])).filter((fault) => fault !== null);
            } while (faults.length > 0 && Date.now() < deadline);
            if (faults.length > 0) throw new Error(`scrolled to ${depth * 100} %: ${faults.join("; ")}`);
          }
          if (seen.errors.length > 0) throw new Error(`page errors: ${seen.errors.join("; ")}`);
        } finally {
          await close();
        }
      },
    ],
  ];
}
