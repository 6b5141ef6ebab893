// A still of the main window's frame, to look at the frame rules of the
// main-window sheet (the real frame lives with the shell's frame components).
import { IconButton } from "../Button";
import { Icon } from "../Icon";
import type { KitIconName } from "../icons";
import { word, type DemoLanguage, type DemoWord } from "./demoTexts";

type SidebarMode = "expanded" | "compact" | "hidden";

const ROWS: Array<[DemoWord, KitIconName, KitIconName, DemoWord | null]> = [
  ["today", "home", "homeFilled", "remaining"],
  ["tasks", "tasks", "tasksFilled", null],
  ["calendar", "calendar", "calendarFilled", null],
];
const RHYTHM: Array<[DemoWord, KitIconName, KitIconName]> = [
  ["focus", "timer", "timerFilled"],
  ["habits", "leaf", "leafFilled"],
  ["notes", "note", "noteFilled"],
];

function CaptionGlyph({ kind }: { kind: "min" | "max" | "close" }) {
  return (
    <svg viewBox="0 0 10 10" fill="none" stroke="currentColor" strokeWidth="1" aria-hidden>
      {kind === "min" ? <path d="M0 5.5h10" /> : null}
      {kind === "max" ? <rect x="0.5" y="0.5" width="9" height="9" rx="1" /> : null}
      {kind === "close" ? <path d="M0.5 0.5l9 9M9.5 0.5l-9 9" /> : null}
    </svg>
  );
}

export function FrameMock({ language, mode, inactive }: { language: DemoLanguage; mode: SidebarMode; inactive: boolean }) {
  const t = (key: DemoWord) => word(key, language);
  const compact = mode === "compact";
  const selectedIndex = 0;
  return (
    <div className={`app${inactive ? " inactive" : ""}${mode === "hidden" ? " no-sidebar" : ""}`}>
      {mode === "hidden" ? null : (
        <aside className={`sidebar${compact ? " compact" : ""}`} style={{ width: compact ? 86 : 236 }}>
          <div className="sidebar-top">
            {compact ? null : (
              <>
                <span className="brand-glyph" />
                <span className="brand-name">Qorvex IO</span>
              </>
            )}
            <IconButton icon="sidebar" label="Sidebar" small />
          </div>
          <nav className="nav" aria-label="Qorvex">
            <div className="nav-group">
              {compact ? null : <div className="nav-group-title">{t("daily")}</div>}
              {ROWS.map(([label, icon, selectedIcon, subtitle], index) => (
                <button key={label} className={`nav-row${index === selectedIndex ? " selected" : ""}${subtitle && !compact ? " tall" : ""}`} data-tip={compact ? t(label) : undefined}>
                  <Icon name={index === selectedIndex ? selectedIcon : icon} size={20} />
                  {compact ? null : (
                    <span className="nav-text">
                      <span className="nav-label">{t(label)}</span>
                      {subtitle ? <span className="nav-subtitle">{t(subtitle)}</span> : null}
                    </span>
                  )}
                </button>
              ))}
            </div>
            <div className="nav-group">
              {compact ? null : <div className="nav-group-title">{t("rhythm")}</div>}
              {RHYTHM.map(([label, icon]) => (
                <button key={label} className="nav-row">
                  <Icon name={icon} size={20} />
                  {compact ? null : <span className="nav-text"><span className="nav-label">{t(label)}</span></span>}
                </button>
              ))}
            </div>
            <div className="nav-spacer" />
            {(["statistics", "settings", "support"] as const).map((label) => (
              <button key={label} className="nav-row">
                <Icon name={label === "statistics" ? "chart" : label === "settings" ? "settings" : "support"} size={20} />
                {compact ? null : <span className="nav-text"><span className="nav-label">{t(label)}</span></span>}
                {label === "support" ? <span className="nav-dot" /> : null}
              </button>
            ))}
            <span className="nav-indicator" style={{ transform: `translateY(${compact ? 14 + 19 - 8 : 14 + 21 + 24 - 8}px)` }} />
          </nav>
          <button className="device-btn">
            <Icon name="cable" size={20} className="connected" />
            {compact ? null : (
              <span className="device-text">
                <span className="device-title">{t("device")}</span>
                <span className="device-state">{t("connected")}</span>
              </span>
            )}
          </button>
          <div className="resize-handle" />
        </aside>
      )}
      <main className="content">
        <header className="topbar">
          {mode === "hidden" ? (
            <div className="topbar-tools">
              <IconButton icon="sidebar" label="Sidebar" small />
            </div>
          ) : null}
          <div className="drag-region" />
          <IconButton icon="more" label="Menu" small />
          <div className="caption-buttons">
            <button className="caption-btn" aria-label="Minimize"><CaptionGlyph kind="min" /></button>
            <button className="caption-btn" aria-label="Maximize"><CaptionGlyph kind="max" /></button>
            <button className="caption-btn close" aria-label="Close"><CaptionGlyph kind="close" /></button>
          </div>
        </header>
        <div className="view">
          <div className="view-enter">
            <div className="h-page">
              <header className="h-page-header">
                <div>
                  <h1>{t("today")}</h1>
                  <p>{t("pageSubtitle")}</p>
                </div>
              </header>
              <div className="h-page-scroll">
                <div className="h-page-body">
                  <div className="h-card">
                    {[1, 2, 3].map((n) => (
                      <div className="h-row" key={n}>
                        <div className="h-row-icon"><Icon name="circle" /></div>
                        <div className="h-row-text">
                          <div className="h-row-title">{t("newTask")} {n}</div>
                          <div className="h-row-detail">25:00</div>
                        </div>
                      </div>
                    ))}
                  </div>
                </div>
              </div>
            </div>
          </div>
        </div>
        <button className="firmware-notice">
          <Icon name="download" size={20} />
          <span>
            <div className="title">{t("update")}</div>
            <div className="subtitle">v2.4.0</div>
          </span>
        </button>
      </main>
    </div>
  );
}
