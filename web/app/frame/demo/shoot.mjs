// Screenshots of the built look-at page in the system's Chromium, at the main window's size:
//   node app/frame/demo/shoot.mjs [dist folder] [shots folder] [part of the case names]
// Serves the folder itself; each case is a query string of main.tsx.
import { createServer } from "node:http";
import { mkdirSync, readFileSync, existsSync, statSync } from "node:fs";
import { extname, join, normalize } from "node:path";
import { chromium } from "playwright-core";

const dist = process.argv[2] ?? "/tmp/frame-dist";
const shots = process.argv[3] ?? "/tmp/frame-shots";
const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".png": "image/png" };

const server = createServer((request, response) => {
  const path = normalize(decodeURIComponent(new URL(request.url, "http://x").pathname));
  let file = join(dist, path);
  if (!existsSync(file) || statSync(file).isDirectory()) file = join(dist, "index.html");
  response.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" });
  response.end(readFileSync(file));
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const base = `http://127.0.0.1:${server.address().port}/`;

const cases = [];
for (const theme of ["light", "dark"]) {
  for (const lang of ["uz", "en", "ru"]) {
    cases.push([`${theme}-${lang}`, `theme=${theme}&lang=${lang}`]);
    cases.push([`${theme}-${lang}-linked`, `theme=${theme}&lang=${lang}&device=connected&firmware=1&tasks=1&unread=1&section=tasks`]);
    cases.push([`${theme}-${lang}-compact`, `theme=${theme}&lang=${lang}&sidebar=compact&device=connecting&section=settings`]);
    cases.push([`${theme}-${lang}-menu`, `theme=${theme}&lang=${lang}&open=menu`]);
    cases.push([`${theme}-${lang}-shortcuts`, `theme=${theme}&lang=${lang}&open=shortcuts`]);
  }
  cases.push([`${theme}-en-hidden`, `theme=${theme}&lang=en&sidebar=hidden&inactive=1`]);
  cases.push([`${theme}-en-support`, `theme=${theme}&lang=en&open=support`]);
  cases.push([`${theme}-en-mica`, `theme=${theme}&lang=en&mica=1&device=error`]);
  cases.push([`${theme}-en-celebrate`, `theme=${theme}&lang=en&section=focus&celebrate=1`]);
}

const only = process.argv[4];
if (only) cases.splice(0, cases.length, ...cases.filter(([name]) => name.includes(only)));

mkdirSync(shots, { recursive: true });
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
const page = await browser.newPage({ viewport: { width: 1220, height: 800 } });
const problems = [];
page.on("pageerror", (error) => problems.push(String(error)));
page.on("console", (message) => {
  if (message.type() === "error") problems.push(message.text());
});
for (const [name, query] of cases) {
  await page.goto(`${base}?${query}`);
  await page.waitForTimeout(name.endsWith("celebrate") ? 700 : 400);
  await page.screenshot({ path: join(shots, `${name}.png`) });
}
await browser.close();
server.close();
console.log(`${cases.length} screenshots in ${shots}`);
if (problems.length) console.log("page problems:\n" + [...new Set(problems)].join("\n"));
