// The sidebar: brand, the sections in their groups, support, the device button and the
// resize handle. Its mode and width are settings; a drag shows the width live and stores it
// on release.
import { useEffect, useLayoutEffect, useRef, useState, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { SIDEBAR_COMPACT_WIDTH } from "../../shared/settings/fields";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { IconButton } from "../../shared/kit/Button";
import { holdImage } from "../../shared/kit/heldImages";
import { DeviceButton } from "./DeviceButton";
import { FrameLinkStore, useLinked } from "../../shared/feature/frameLinks";
import { NavRow } from "./NavRow";
import { Navigator } from "./navigator";
import { NAV_FOOTER, NAV_GROUPS, SECTION_ICONS, SECTION_LABELS, sectionSubtitle } from "./sidebarSections";
import { ShellActions } from "./shellActions";
import {
  beginSidebarDrag,
  dragWidth,
  drawsCompact,
  endSidebarDrag,
  toggledShownMode,
  type SidebarDrag,
} from "./sidebarDrag";
import { UiStore } from "./uiStore";
import type { Section } from "../../shared/feature/sections";
import { dragRegionHandlers } from "./windowChrome";

// The brand glyph leaves with the compact sidebar and comes back with the wide one. Its style
// sheet draws it: an image element's load would be the first event the page's renderer
// handles, and it comes in while the first frame is drawn.
holdImage("/assets/app-icon.png");

// The indicator is 16 pixels high and centred on the selected row. It is placed by writing
// its style, not by a render, and only where the rows are laid out already: in a size
// observer's report, which comes after each layout and before the frame is painted. A new
// observer reports at once for what it observes, so each change of the selection (or of what
// moves the rows) places the indicator in the frame that shows it. Measuring in the layout
// effect instead would lay out the whole window in the middle of the commit, the new page
// with it, and the frame would lay it out again.
const INDICATOR_HALF = 8;

function useIndicator(
  nav: RefObject<HTMLElement | null>,
  indicator: RefObject<HTMLElement | null>,
  dependencies: unknown[],
): void {
  useLayoutEffect(() => {
    const element = nav.current;
    if (!element) return;
    const measure = () => {
      const mark = indicator.current;
      if (!mark) return;
      const row = element.querySelector<HTMLElement>(".nav-row.selected");
      mark.style.transform = `translateY(${row ? row.offsetTop + row.offsetHeight / 2 - INDICATOR_HALF : 0}px)`;
      mark.style.opacity = row ? "1" : "0";
    };
    if (typeof ResizeObserver !== "function") {
      measure();
      return;
    }
    // Rows also change height when fonts arrive or the window is resized.
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names what moves the selected row.
  }, dependencies);
}

export function Sidebar() {
  const t = useTranslate();
  const mode = SettingsStore((state) => state.sidebarMode);
  const storedWidth = SettingsStore((state) => state.sidebarWidth);
  const section = UiStore((state) => state.section);
  const tasks = FrameLinkStore((links) => links.tasks);
  const held = UiStore((state) => state.pagesHeld);
  // The counts of a task list not read yet would read as none.
  const summary = useLinked(held ? undefined : tasks?.summary, (state) => state, null);
  const support = FrameLinkStore((links) => links.support);
  const unread = useLinked(support.state, (state) => state.unreadCount, 0);
  const [drag, setDrag] = useState<{ drag: SidebarDrag; width: number } | null>(null);
  const endDrag = useRef<(() => void) | null>(null);
  const nav = useRef<HTMLElement>(null);
  const indicator = useRef<HTMLSpanElement>(null);

  const compact = drag ? drawsCompact(drag.width) : mode === "compact";
  const width = drag ? drag.width : mode === "compact" ? SIDEBAR_COMPACT_WIDTH : storedWidth;
  useIndicator(nav, indicator, [section, compact, width, summary, t]);

  // A drag that is still going when the sidebar goes away leaves nothing behind.
  useEffect(() => () => endDrag.current?.(), []);

  const startResize = (event: ReactPointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    const begun = beginSidebarDrag(mode, storedWidth, event.clientX);
    let current = begun.startWidth;
    setDrag({ drag: begun, width: current });
    const root = document.documentElement;
    const previousCursor = root.style.cursor;
    root.style.cursor = "col-resize";
    const move = (moved: PointerEvent) => {
      current = dragWidth(begun, moved.clientX);
      setDrag({ drag: begun, width: current });
    };
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", release);
      window.removeEventListener("pointercancel", release);
      root.style.cursor = previousCursor;
      endDrag.current = null;
    };
    const release = () => {
      stop();
      setDrag(null);
      const result = endSidebarDrag(begun, current);
      if (result.width !== null) SettingsStore.setSidebarWidth(result.width);
      SettingsStore.setSidebarMode(result.mode);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", release);
    window.addEventListener("pointercancel", release);
    endDrag.current = stop;
  };

  const switchShownMode = () => SettingsStore.setSidebarMode(toggledShownMode(mode));

  const sectionRow = (target: Section) => {
    const selected = target === section;
    const [icon, selectedIcon] = SECTION_ICONS[target];
    const subtitle = sectionSubtitle(target, summary);
    return (
      <NavRow
        key={target}
        icon={selected ? selectedIcon : icon}
        label={t(SECTION_LABELS[target])}
        subtitle={subtitle ? t(subtitle.key, subtitle.count) : null}
        selected={selected}
        compact={compact}
        onClick={() => Navigator.navigate(target)}
      />
    );
  };

  const classes = ["sidebar", compact && "compact", drag && "resizing"].filter(Boolean).join(" ");
  return (
    <aside className={classes} style={{ width }}>
      <div className="sidebar-top" {...dragRegionHandlers()}>
        {compact ? null : (
          <>
            <span className="brand-glyph" />
            <span className="brand-name">Qorvex IO</span>
          </>
        )}
        <IconButton
          icon="sidebar"
          small
          label={t(compact ? "workflow.expandSidebar" : "workflow.collapseSidebar")}
          onClick={switchShownMode}
        />
      </div>
      <nav className="nav" aria-label="Qorvex" ref={nav}>
        {NAV_GROUPS.map((group) => (
          <div className="nav-group" key={group.title}>
            {compact ? null : <div className="nav-group-title">{t(group.title)}</div>}
            {group.sections.map(sectionRow)}
          </div>
        ))}
        <div className="nav-spacer" />
        {NAV_FOOTER.map(sectionRow)}
        <NavRow
          icon="support"
          label={t("support.title")}
          compact={compact}
          onClick={() => ShellActions.support()}
          badge={unread > 0 ? <span className="nav-dot" role="img" aria-label={t("support.newReply")} /> : null}
        />
        <span ref={indicator} className="nav-indicator" aria-hidden="true" />
      </nav>
      <DeviceButton compact={compact} />
      <div className="resize-handle" onPointerDown={startResize} onDoubleClick={switchShownMode} />
    </aside>
  );
}
