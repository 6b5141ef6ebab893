// Browser tests of the practice port: in a plain browser the setup finds the practice device,
// names it so, and its display test answers at once; pairing it is never tried.

// A fresh browser whose setup stands at the device step, in English.
function openAtDeviceStep(openPage, browser, base) {
  return openPage(browser, base, {
    context: { viewport: { width: 1200, height: 800 } },
    initScript: () => {
      if (localStorage.getItem("qorvex.preview.kv:qorvex.native.onboarding.v1") !== null) return;
      const now = Date.now();
      localStorage.setItem("qorvex.preview.kv:qorvex.native.language", JSON.stringify("en"));
      localStorage.setItem(
        "qorvex.preview.kv:qorvex.native.onboarding.v1",
        JSON.stringify({ onboardingCompleted: false, currentStep: "connectDevice", fullName: "Dilnoza", selectedLanguage: "en", createdAt: now, updatedAt: now }),
      );
    },
  });
}

export function practicePortTests({ expectEqual, openPage }) {
  return [
    [
      "the setup finds the practice device, names it, and its display test answers",
      async (browser, base) => {
        const { page, seen, close } = await openAtDeviceStep(openPage, browser, base);
        try {
          const next = page.locator(".onb-nav .h-btn.prominent");
          await page.locator(".onb-device").waitFor({ timeout: 5000 });
          await page.locator(".onb-actions .h-btn.prominent").click();
          await page.locator(".onb-pill.on").waitFor({ timeout: 5000 });
          expectEqual((await page.locator(".onb-port").textContent()).includes("Practice device"), true, "the port's name");
          await page.waitForFunction(() => !document.querySelector(".onb-nav .h-btn.prominent").disabled, null, { timeout: 5000 });
          expectEqual(await page.locator(".h-notice.warning").count(), 0, "warnings on the device step");
          await next.click();
          await page.getByRole("button", { name: "Water" }).click();
          await page.locator(".h-notice.success").waitFor({ timeout: 2000 });
          expectEqual(seen.errors, [], "page errors");
        } finally {
          await close();
        }
      },
    ],
  ];
}
