// Browser tests of the moment exports in the real engine: the statistics page opens the
// moments dialog, which saves the square and story cards as PNG and the report as an A4 PDF
// (the preview backend turns a save into a download). QORVEX_SHOTS names a folder to keep
// the files in for a look.
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { watchExportWorker } from "../../tests/e2e/lib/exportWorkerWatch.mjs";

function pngSize(bytes) {
  if (bytes.subarray(1, 4).toString("latin1") !== "PNG") throw new Error("not a PNG");
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

async function download(page, button) {
  const [file] = await Promise.all([page.waitForEvent("download"), button.click()]);
  const chunks = [];
  for await (const chunk of await file.createReadStream()) chunks.push(chunk);
  const bytes = Buffer.concat(chunks);
  if (process.env.QORVEX_SHOTS) writeFileSync(join(process.env.QORVEX_SHOTS, file.suggestedFilename()), bytes);
  return { name: file.suggestedFilename(), bytes };
}

// The colour at a point of a PNG, read back through the page's own decoder.
function pixelAt(page, bytes, x, y) {
  return page.evaluate(
    async ([data, px, py]) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const canvas = document.createElement("canvas");
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext("2d");
      context.drawImage(image, 0, 0);
      return [...context.getImageData(px, py, 1, 1).data];
    },
    [bytes.toString("base64"), x, y],
  );
}

// Runs in the page: every long task of the main thread, when the page asked for the save
// dialog (the preview prints each command it answers).
function watchLongTasks() {
  window.__longTasks = [];
  window.__saveAsked = [];
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) window.__longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: "longtask" });
  const log = console.debug.bind(console);
  console.debug = (...args) => {
    if (typeof args[0] === "string" && args[0].startsWith("[preview] dialog:save")) window.__saveAsked.push(performance.now());
    log(...args);
  };
}

async function openMoments(openPage, browser, base, { watch = false } = {}) {
  const english = `localStorage.setItem("qorvex.preview.kv:qorvex.native.language", ${JSON.stringify(JSON.stringify("en"))});`;
  // "?app" finishes the first-run setup, so the preview opens on the main window.
  const opened = await openPage(browser, `${base}?app`, {
    context: { acceptDownloads: true, viewport: { width: 1200, height: 800 } },
    initScript: { content: watch ? `${english}\n(${watchLongTasks})();\n(${watchExportWorker})();` : english },
  });
  const { page } = opened;
  await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
  await page.getByText("Statistics").first().click();
  await page.getByRole("button", { name: "Share" }).click();
  await page.locator(".moments-dialog").waitFor({ timeout: 5000 });
  // The other screens' code is compiled while the page is idle after the start; those tasks
  // are the start's, not the export's, so the export is timed once they are over.
  if (watch)
    await page.waitForFunction(() => performance.getEntriesByName("qorvex:screens-prepared").length > 0, null, { timeout: 20000 });
  return opened;
}

// Makes one file and tells whether the worker made it, and the longest main-thread task from
// the click on the button until the page asked for the save dialog.
async function exportOnce(page, button) {
  const before = await page.evaluate(() => window.__workerFiles);
  const clickedAt = await page.evaluate(() => performance.now());
  await download(page, button);
  const { tasks, asked, made } = await page.evaluate(() => ({
    tasks: window.__longTasks,
    asked: window.__saveAsked.at(-1),
    made: window.__workerFiles,
  }));
  if (asked === undefined) throw new Error("the save dialog was never asked for");
  const during = tasks.filter((task) => task.start + task.duration > clickedAt && task.start < asked);
  return { byWorker: made - before === 1, longest: Math.max(0, ...during.map((task) => Math.round(task.duration))) };
}

// The PDF library, which the page loads only when it has to lay out a report on its own thread.
const PAGE_ONLY_CODE = ["jspdf"];

export function momentExportTests({ expectEqual, openPage }) {
  return [
    [
      "keeps the window answering while it makes the PDF report and the images: a worker makes them",
      async (browser, base) => {
        const { page, seen, close } = await openMoments(openPage, browser, base, { watch: true });
        try {
          const made = { pdf: await exportOnce(page, page.getByRole("button", { name: "PDF report" })) };
          for (const format of ["Square", "Story"]) {
            await page.getByRole("radio", { name: format }).click();
            made[format] = await exportOnce(page, page.getByRole("button", { name: "Save image" }));
          }
          const byWorker = Object.fromEntries(Object.entries(made).map(([file, { byWorker }]) => [file, byWorker]));
          expectEqual(byWorker, { pdf: true, Square: true, Story: true }, "files the worker made");
          const loaded = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
          const fallback = loaded.filter((name) => PAGE_ONLY_CODE.some((code) => name.includes(code)));
          expectEqual(fallback, [], "the page's own export code loaded on the window's thread");
          // How long the window was held is a figure for a look, not a bound: a busy machine
          // stretches it by as much as the work itself.
          console.log(`  longest window task while making each file: ${JSON.stringify(Object.fromEntries(Object.entries(made).map(([file, { longest }]) => [file, longest])))} ms`);
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
    [
      "saves the moment card as PNG in the square and story sizes, drawn with its theme",
      async (browser, base) => {
        const { page, seen, close } = await openMoments(openPage, browser, base);
        try {
          for (const [format, size] of [["Square", [1080, 1080]], ["Story", [1080, 1920]]]) {
            await page.getByRole("radio", { name: format }).click();
            const { name, bytes } = await download(page, page.getByRole("button", { name: "Save image" }));
            expectEqual(name, "Qorvex-Moment.png", "file name");
            expectEqual(pngSize(bytes), size, `${format} size`);
            // Pulse's dark background fills the whole image, corners included, with no gaps.
            for (const [x, y] of [[540, 1000], [2, 2], [size[0] - 2, size[1] - 2]]) {
              const [r, g, b, a] = await pixelAt(page, bytes, x, y);
              if (r > 40 || g > 70 || b > 60 || a !== 255) throw new Error(`${format} at ${x},${y} is ${[r, g, b, a]}`);
            }
            // The headline's pixel glyphs are drawn in the theme's near-white primary colour.
            // The story holds the square card at four fifths of its size, 553 units down.
            const metricY = format === "Square" ? 330 : 553 + Math.round(330 * 0.8);
            const metricX = format === "Square" ? 90 : 108 + Math.round(90 * 0.8);
            const [r] = await pixelAt(page, bytes, metricX, metricY);
            if (r < 200) throw new Error(`${format} has no headline glyph at ${metricX},${metricY}`);
          }
          await page.locator(".moments-status", { hasText: "File saved" }).waitFor({ timeout: 5000 });
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
    [
      "saves the moment report as an A4 PDF with the card on page 1 and the details after it",
      async (browser, base) => {
        const { page, seen, close } = await openMoments(openPage, browser, base);
        try {
          const { name, bytes } = await download(page, page.getByRole("button", { name: "PDF report" }));
          const text = bytes.toString("latin1");
          expectEqual(name, "Qorvex-Moment.pdf", "file name");
          expectEqual(text.slice(0, 5), "%PDF-", "header");
          expectEqual((text.match(/\/Type \/Page\b/g) ?? []).length, 2, "pages");
          expectEqual((text.match(/\/MediaBox \[0 0 595\.2[0-9]* 841\.8[0-9]*\]/g) ?? []).length, 2, "A4 pages");
          if (!/\/Subtype \/Image[\s\S]*?\/Width 2160/.test(text)) throw new Error("the card is not embedded at 2160 pixels");
          if (!text.includes("/Title (Qorvex Moments)")) throw new Error("no document title");
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
  ];
}
