// Draws the program's own card art into web/public/assets/ in headless Chromium: the four
// theme glows (opaque, stretched over a card), the brand glyph (a silhouette, tinted when
// drawn) and the brand mark (white face on black). Run: node web/scripts/draw-brand-art.mjs
// (QORVEX_CHROMIUM picks the browser). The glows are made opaque RGB with ImageMagick.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const assets = fileURLToPath(new URL("../public/assets/", import.meta.url));
const chromiumPath = process.env.QORVEX_CHROMIUM ?? "/usr/bin/chromium";

// background, surface, accent, soft of each theme
const GLOWS = {
  pulse: ["#030806", "#063B2A", "#00D995", "#CBEA25"],
  liquid: ["#021018", "#06364D", "#009DEE", "#6DDBFF"],
  sprint: ["#100603", "#6C230F", "#FF641F", "#FFA51F"],
  spark: ["#090B02", "#424900", "#E3F500", "#CAD533"],
};

function draw(kind, colours) {
  const canvas = document.createElement("canvas");
  const ctx = canvas.getContext("2d");
  const blob = (x, y, rx, ry, colour, alpha) => {
    ctx.save();
    ctx.translate(x, y);
    ctx.scale(rx, ry);
    const g = ctx.createRadialGradient(0, 0, 0, 0, 0, 1);
    g.addColorStop(0, colour + Math.round(alpha * 255).toString(16).padStart(2, "0"));
    g.addColorStop(1, colour + "00");
    ctx.fillStyle = g;
    ctx.fillRect(-1, -1, 2, 2);
    ctx.restore();
  };
  if (kind === "glow") {
    const [background, surface, accent, soft] = colours;
    canvas.width = 114;
    canvas.height = 70;
    ctx.fillStyle = background;
    ctx.fillRect(0, 0, 114, 70);
    blob(20, 8, 90, 55, surface, 0.95);
    blob(104, 64, 60, 40, surface, 0.8);
    blob(96, 10, 34, 24, accent, 0.32);
    blob(12, 66, 40, 20, soft, 0.16);
  } else if (kind === "glyph") {
    // A wide loop with a short tail: the brand's Q, squat like the device's display.
    canvas.width = 201;
    canvas.height = 110;
    ctx.fillStyle = "#fff";
    ctx.beginPath();
    ctx.roundRect(6, 6, 170, 98, 49);
    ctx.roundRect(38, 34, 106, 42, 21);
    ctx.fill("evenodd");
    ctx.beginPath();
    ctx.moveTo(132, 74);
    ctx.lineTo(160, 74);
    ctx.lineTo(198, 106);
    ctx.lineTo(170, 106);
    ctx.closePath();
    ctx.fill();
  } else {
    // The device's open face: two eyes and a smile, white on black.
    canvas.width = 320;
    canvas.height = 172;
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, 320, 172);
    ctx.fillStyle = "#fff";
    ctx.beginPath();
    ctx.roundRect(78, 34, 46, 66, 23);
    ctx.roundRect(196, 34, 46, 66, 23);
    ctx.fill();
    ctx.strokeStyle = "#fff";
    ctx.lineWidth = 14;
    ctx.lineCap = "round";
    ctx.beginPath();
    ctx.arc(160, 96, 44, Math.PI * 0.22, Math.PI * 0.78);
    ctx.stroke();
  }
  return canvas.toDataURL("image/png").split(",")[1];
}

const browser = await chromium.launch({ executablePath: chromiumPath, headless: true, args: ["--no-sandbox"] });
try {
  const page = await browser.newPage();
  const save = async (name, kind, colours) => {
    const data = await page.evaluate(([fn, k, c]) => new Function(`return (${fn})`)()(k, c), [draw.toString(), kind, colours]);
    writeFileSync(assets + name, Buffer.from(data, "base64"));
  };
  for (const [theme, colours] of Object.entries(GLOWS)) {
    await save(`glow-${theme}.png`, "glow", colours);
    execFileSync("convert", [assets + `glow-${theme}.png`, "-alpha", "off", "-define", "png:color-type=2", assets + `glow-${theme}.png`]);
  }
  await save("qorvex-glyph.png", "glyph", null);
  await save("qorvex-mark.png", "mark", null);
} finally {
  await browser.close();
}
