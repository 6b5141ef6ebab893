// Browser tests of controls that only the real engine lays out and hit-tests: the focus
// options' steppers have buttons of full size that take a click, and a disabled button's
// reason shows when the pointer rests on it (the engine sends a disabled button no pointer
// events). QORVEX_SHOTS names a folder to keep screenshots in for a look.
import { join } from "node:path";

// The main window in the preview, past the first-run setup, in `language`.
function openApp(openPage, browser, base, { language = "en", colorScheme = "light" } = {}) {
  const note = { id: "n1", title: "Lunch", body: "Back at 2", createdAt: 1, updatedAt: 1 };
  const chosen = [
    `localStorage.setItem("qorvex.preview.kv:qorvex.native.language", ${JSON.stringify(JSON.stringify(language))});`,
    `localStorage.setItem("qorvex.preview.kv:qorvex.native.notes.v1", ${JSON.stringify(JSON.stringify({ notes: [note], pinnedNote: null }))});`,
  ].join("\n");
  return openPage(browser, `${base}?app`, {
    context: { viewport: { width: 1200, height: 800 }, colorScheme },
    initScript: { content: chosen },
  });
}

async function shoot(page, name) {
  if (process.env.QORVEX_SHOTS) await page.screenshot({ path: join(process.env.QORVEX_SHOTS, `${name}.png`) });
}

// The stepper's buttons as laid out, each with whether a press at its centre reaches it.
function stepperButtons(page, label) {
  return page.evaluate((name) => {
    const stepper = document.querySelector(`.focus-options [role="spinbutton"][aria-label="${name}"]`);
    if (!stepper) return null;
    return [...stepper.querySelectorAll("button")].map((button) => {
      const box = button.getBoundingClientRect();
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      const hit = document.elementFromPoint(x, y);
      return { name: button.getAttribute("aria-label"), width: box.width, height: box.height, x, y, reached: hit !== null && button.contains(hit) };
    });
  }, label);
}

const valueOf = (page, label) =>
  page.evaluate((name) => Number(document.querySelector(`.focus-options [role="spinbutton"][aria-label="${name}"]`)?.getAttribute("aria-valuenow")), label);

// The smallest button a person can aim at without care.
const MIN_BUTTON_PX = 24;

export function pageControlTests({ expectEqual, openPage }) {
  return [
    [
      "the focus options' steppers have full-size buttons that lengthen and shorten a session",
      async (browser, base) => {
        const { page, seen, close } = await openApp(openPage, browser, base);
        try {
          await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
          await page.locator(".nav-row", { hasText: "Focus" }).first().click();
          await page.getByRole("button", { name: "Focus options" }).click();
          await page.locator(".focus-options").waitFor({ timeout: 5000 });
          for (const label of ["Duration", "Daily goal"]) {
            const buttons = await stepperButtons(page, label);
            expectEqual(buttons?.map((button) => button.name), ["−", "+"], `${label}: the stepper's buttons`);
            for (const button of buttons) {
              if (button.width < MIN_BUTTON_PX || button.height < MIN_BUTTON_PX || !button.reached)
                throw new Error(`${label}: the button ${button.name} is ${button.width}×${button.height} px, reached by a press: ${button.reached}`);
            }
            const before = await valueOf(page, label);
            const [minus, plus] = buttons;
            await page.mouse.click(plus.x, plus.y);
            expectEqual(await valueOf(page, label), before + 1, `${label} after "+"`);
            await page.mouse.click(minus.x, minus.y);
            expectEqual(await valueOf(page, label), before, `${label} after "−"`);
          }
          await shoot(page, "focus-options-en-light");
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
    [
      "a disabled show button tells why when the pointer rests on it",
      async (browser, base) => {
        const { page, seen, close } = await openApp(openPage, browser, base);
        try {
          await page.locator(".app .sidebar").waitFor({ timeout: 5000 });
          await page.locator(".nav-row", { hasText: "Notes" }).first().click();
          const show = page.getByRole("button", { name: "Show on Qorvex" });
          await show.waitFor({ timeout: 5000 });
          expectEqual(await show.isDisabled(), true, "the show button disabled without a device");
          const box = await show.boundingBox();
          await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
          const tip = page.getByRole("tooltip");
          await tip.waitFor({ timeout: 3000 });
          expectEqual(await tip.textContent(), "Device not connected", "the tooltip");
          await shoot(page, "notes-show-tip-en-light");
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
  ];
}
