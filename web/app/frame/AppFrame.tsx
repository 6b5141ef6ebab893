// The main window once onboarding is complete: the sidebar beside the content column with
// its top bar, the shown section's page, the firmware notice and the celebration.
import { Suspense, useEffect, useRef, type ComponentType } from "react";
import { pageGarbage } from "../../core/garbage";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import { IconButton } from "../../shared/kit/Button";
import { Spinner } from "../../shared/kit/Spinner";
import { toggleMenu } from "../../shared/kit/overlayStore";
import { appMenuItems } from "./appMenu";
import { CaptionButtons } from "./CaptionButtons";
import { Confetti } from "./Confetti";
import { FirmwareNotice } from "./FirmwareNotice";
import { lazyComponent, LoadBoundary } from "./lazyComponent";
import { frameLinks } from "../../shared/feature/frameLinks";
import { PlaceholderPage } from "./PlaceholderPage";
import type { FrameRegistry } from "./registry";
import { SECTION_LABELS } from "./sidebarSections";
import { ShellActions } from "./shellActions";
import { ShortcutsDialog } from "./ShortcutsDialog";
import { Sidebar } from "./Sidebar";
import { openShortcuts, UiStore } from "./uiStore";
import type { Section } from "../../shared/feature/sections";
import { dragRegionHandlers } from "./windowChrome";

export const APP_MENU_MIN_WIDTH = 260;

function SectionPage({ section, registry }: { section: Section; registry: FrameRegistry }) {
  const placeholder = <PlaceholderPage titleKey={SECTION_LABELS[section]} />;
  const loader = registry.sections[section];
  if (!loader) return placeholder;
  const Page: ComponentType = lazyComponent(loader, true);
  return (
    <LoadBoundary name={`the ${section} page`} fallback={placeholder}>
      <Suspense fallback={null}>
        <Page />
      </Suspense>
    </LoadBoundary>
  );
}

// The page area while the stores its pages read are starting (a long journal read): the
// window is already shown, so it says that the page is coming rather than stay blank.
function PagesWaiting() {
  const t = useTranslate();
  return (
    <div className="view-waiting" role="status">
      <Spinner size={20} />
      <span>{t("common.loading")}</span>
    </div>
  );
}

function TopBar({ sidebarHidden }: { sidebarHidden: boolean }) {
  const t = useTranslate();
  const more = useRef<HTMLButtonElement>(null);
  const openMenu = () => {
    if (!more.current) return;
    const items = appMenuItems({
      actions: ShellActions,
      links: frameLinks(),
      storesStarted: !UiStore.getState().pagesHeld,
      openShortcuts: () => openShortcuts(),
      translate: t,
    });
    toggleMenu(more.current, items, APP_MENU_MIN_WIDTH);
  };
  return (
    <header className="topbar">
      {sidebarHidden ? (
        <div className="topbar-tools">
          <IconButton
            icon="sidebar"
            small
            label={t("shell.showSidebar")}
            onClick={() => SettingsStore.setSidebarMode("expanded")}
          />
        </div>
      ) : null}
      <div className="drag-region" {...dragRegionHandlers()} />
      <IconButton ref={more} icon="more" small label={t("shell.menu")} onClick={openMenu} />
      <CaptionButtons />
    </header>
  );
}

export function AppFrame({ registry }: { registry: FrameRegistry }) {
  const section = UiStore((state) => state.section);
  const focused = UiStore((state) => state.windowFocused);
  const celebration = UiStore((state) => state.celebration);
  const showsCelebration = UiStore((state) => state.showsCelebration);
  const hidden = SettingsStore((state) => state.sidebarMode === "hidden");
  const held = UiStore((state) => state.pagesHeld);
  const classes = ["app", !focused && "inactive", hidden && "no-sidebar"].filter(Boolean).join(" ");
  // The page left behind, and what drawing the new one made and let go, is garbage. The first
  // page drawn is the start's, whose garbage the start's own steps report.
  const shownSection = useRef(section);
  useEffect(() => {
    if (shownSection.current === section) return;
    shownSection.current = section;
    pageGarbage().threwAway();
  }, [section]);
  return (
    <div className={classes}>
      {hidden ? null : <Sidebar />}
      <main className="content">
        <TopBar sidebarHidden={hidden} />
        <div className="view">
          {held ? (
            <PagesWaiting />
          ) : (
            <div className="view-enter" key={section}>
              <SectionPage section={section} registry={registry} />
            </div>
          )}
        </div>
        <FirmwareNotice />
        {showsCelebration ? <Confetti seed={celebration} /> : null}
      </main>
      <ShortcutsDialog />
    </div>
  );
}
