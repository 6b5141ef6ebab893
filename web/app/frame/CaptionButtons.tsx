// Minimize, maximize or restore, and close, drawn by the page because the window has no
// system frame. Closing asks the program, which hides to the tray or quits as set.
import { useTranslate } from "../../shared/settings/settingsStore";
import type { FrameworkCommand } from "../../core/commands";
import { mainWindow, useMaximized, type WindowCommands } from "./windowChrome";

type Glyph = "minimize" | "maximize" | "restore" | "close";

// 10 x 10 outlines with 1-pixel strokes, on the pixel grid.
function CaptionGlyph({ glyph }: { glyph: Glyph }) {
  return (
    <svg viewBox="0 0 10 10" fill="none" stroke="currentColor" strokeWidth="1" aria-hidden="true">
      {glyph === "minimize" ? <path d="M0 5.5h10" /> : null}
      {glyph === "maximize" ? <rect x="0.5" y="0.5" width="9" height="9" rx="1" /> : null}
      {glyph === "restore" ? (
        <>
          <rect x="0.5" y="2.5" width="7" height="7" rx="1" />
          <path d="M2.5 2.5V1.5a1 1 0 0 1 1-1h5a1 1 0 0 1 1 1v5a1 1 0 0 1-1 1h-1" />
        </>
      ) : null}
      {glyph === "close" ? <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" /> : null}
    </svg>
  );
}

export function CaptionButtons({ window: target = mainWindow }: { window?: WindowCommands }) {
  const t = useTranslate();
  const maximized = useMaximized(target);
  const run = (command: FrameworkCommand) => () => {
    target.call(command).catch(() => undefined);
  };
  return (
    <div className="caption-buttons">
      <button type="button" className="caption-btn" aria-label={t("shell.minimize")} onClick={run("window:minimize")}>
        <CaptionGlyph glyph="minimize" />
      </button>
      <button
        type="button"
        className="caption-btn"
        aria-label={t(maximized ? "shell.restore" : "shell.maximize")}
        onClick={run("window:toggle_maximize")}
      >
        <CaptionGlyph glyph={maximized ? "restore" : "maximize"} />
      </button>
      <button type="button" className="caption-btn close" aria-label={t("shell.close")} onClick={run("window:close")}>
        <CaptionGlyph glyph="close" />
      </button>
    </div>
  );
}
