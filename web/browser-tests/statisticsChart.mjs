// Browser tests of the statistics page's seven-day chart as the engine lays it out: it is drawn
// once, at its box's width from the first frame it is in the page (a chart drawn at a guessed
// width shows a frame of columns that do not fit, then draws again), and it follows its box
// when the window is resized.

// The strip right of the plot that holds the axis's figures, and the chart's smallest width.
const AXIS = 36;
const NARROWEST = 280;
const DAYS = 7;

// Runs in the page before the visit: records the chart's layout at the moment it is put into the
// page (a layout forced then is the one its first frame paints), and counts every later change
// of the chart's attributes. A page drawn out of sight is taken out within its task, so a chart
// no longer in the page is not counted.
function watchChart() {
  const layoutOf = (svg) => {
    const box = svg.closest(".stats-chart").getBoundingClientRect();
    const from = (rect) => ({ left: rect.left - box.left, right: rect.right - box.left, width: rect.width });
    return {
      box: box.width,
      columns: [...svg.querySelectorAll(".stats-chart-day > rect[fill='transparent']")].map((rect) => from(rect.getBoundingClientRect())),
      labels: [...svg.querySelectorAll(".stats-chart-label")].map((text) => from(text.getBoundingClientRect())),
      grid: [...svg.querySelectorAll(".stats-chart-grid line")].map((line) => from(line.getBoundingClientRect())),
      figures: [...svg.querySelectorAll(".stats-chart-grid text")].map((text) => from(text.getBoundingClientRect())),
    };
  };
  const seen = { first: null, inserted: 0, changes: [] };
  window.__chart = { seen, layoutNow: () => layoutOf(document.querySelector(".stats-chart svg")) };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "attributes") {
        if (record.target.isConnected && record.target.closest?.(".stats-chart")) seen.changes.push(`${record.target.tagName} ${record.attributeName}`);
        continue;
      }
      for (const node of record.addedNodes) {
        const svg = node instanceof Element ? (node.matches(".stats-chart svg") ? node : node.querySelector(".stats-chart svg")) : null;
        if (!svg || !svg.isConnected) continue;
        seen.inserted += 1;
        seen.first ??= layoutOf(svg);
      }
    }
  }).observe(document.body, { childList: true, subtree: true, attributes: true });
}

// What is wrong with a chart's layout, or null: the plot is the box less the axis's strip, the
// days split it evenly with each day's name centred on its column, the grid spans the plot and
// the axis's figures stand in the strip.
function chartFault(layout) {
  const near = (a, b, within = 0.75) => Math.abs(a - b) <= within;
  const plot = Math.max(NARROWEST, layout.box) - AXIS;
  const column = plot / DAYS;
  if (layout.columns.length !== DAYS) return `${layout.columns.length} columns, not ${DAYS}`;
  for (const [index, day] of layout.columns.entries())
    if (!near(day.left, index * column) || !near(day.width, column))
      return `in a box ${layout.box} px wide, day ${index} spans ${day.left}..${day.right}, not ${index * column}..${(index + 1) * column}`;
  for (const [index, label] of layout.labels.entries())
    if (!near((label.left + label.right) / 2, (index + 0.5) * column, 1)) return `day ${index}'s name is not centred on its column`;
  if (layout.grid.length === 0) return "no grid lines";
  for (const line of layout.grid) if (!near(line.left, 0) || !near(line.right, plot)) return `a grid line spans ${line.left}..${line.right}, not 0..${plot}`;
  for (const figure of layout.figures)
    if (figure.left < plot || figure.right > plot + AXIS - 4 + 0.75) return `an axis figure stands at ${figure.left}..${figure.right}, out of ${plot}..${plot + AXIS}`;
  return null;
}

const frames = (page, count) =>
  page.evaluate((n) => new Promise((resolve) => {
    const step = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => step(left - 1)));
    step(n);
  }), count);

export function statisticsChartTests({ expectEqual, openPage }) {
  // The window's width when the page is first shown, and the width it is resized to then.
  const cases = [
    [1200, 1500],
    [900, 700],
  ];
  return cases.map(([width, resized]) => [
    `the statistics chart is drawn once at its box's width in a window ${width} px wide, and follows the box to ${resized} px`,
    async (browser, base) => {
      const language = `localStorage.setItem("qorvex.preview.kv:qorvex.native.language", ${JSON.stringify(JSON.stringify("en"))});`;
      const { page, seen, close } = await openPage(browser, `${base}?app`, {
        context: { viewport: { width, height: 800 } },
        initScript: { content: language },
      });
      try {
        await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
        await page.evaluate(watchChart);
        await page.locator(".nav-row", { hasText: "Statistics" }).first().click();
        await page.locator(".view-enter .stats-chart svg").waitFor({ timeout: 5000 });
        await frames(page, 4);
        const chart = await page.evaluate(() => window.__chart.seen);
        expectEqual(chart.inserted, 1, "charts put into the page");
        const fault = chartFault(chart.first);
        if (fault) throw new Error(`the chart's first frame: ${fault}`);
        expectEqual(chart.changes, [], "the chart's attributes changed after it was drawn");

        await page.setViewportSize({ width: resized, height: 800 });
        await frames(page, 4);
        const after = await page.evaluate(() => window.__chart.layoutNow());
        if (after.box === chart.first.box) throw new Error(`the chart's box stayed ${after.box} px wide`);
        const resizedFault = chartFault(after);
        if (resizedFault) throw new Error(`after the resize: ${resizedFault}`);
        expectEqual(seen.errors, [], "page errors");
      } finally {
        await close();
      }
    },
  ]);
}
