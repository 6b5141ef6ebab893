// The frame's look-at page: the real AppRoot on the browser preview, with stand-in feature
// links chosen by query parameters (the links' data is invented here, for looking only):
//   theme=light|dark  lang=uz|en|ru  mica=1  sidebar=expanded|compact|hidden  section=<section>
//   device=connected|connecting|error  firmware=1  tasks=1  unread=1  inactive=1
//   open=menu|shortcuts|support  celebrate=1
import "../../../shared/styles/base.css";
import "../../../shared/styles/main-window.css";
import "../../../shared/styles/main-window-pages.css";
import { createRoot } from "react-dom/client";
import { SettingsStore } from "../../../shared/settings/settingsStore";
import { SIDEBAR_MODES, type SidebarMode } from "../../../shared/settings/fields";
import { createStore } from "../../../shared/kit/store";
import { isLanguage } from "../../../shared/texts/language";
import { AppRoot } from "../AppRoot";
import { linkFrame, type ConnectionState } from "../../../shared/feature/frameLinks";
import { Navigator } from "../navigator";
import { ShellActions } from "../shellActions";
import { openShortcuts, UiStore } from "../uiStore";
import { isSection } from "../../../shared/feature/sections";
import { applyMaterialClass } from "../../../shared/styles/theme";

const params = new URLSearchParams(location.search);
const language = params.get("lang");
const sidebar = params.get("sidebar");
const dark = params.get("theme") === "dark";

SettingsStore.setState({
  language: isLanguage(language) ? language : "uz",
  appearance: dark ? "dark" : "light",
  dark,
  sidebarMode: SIDEBAR_MODES.includes(sidebar as SidebarMode) ? (sidebar as SidebarMode) : "expanded",
});
applyMaterialClass(params.get("mica") === "1");

const device = params.get("device") as ConnectionState | null;
if (device) {
  linkFrame({
    device: {
      connection: createStore(() => ({ connectionState: device })),
      validateConnectionAfterWake: () => undefined,
    },
  });
}
if (params.get("firmware") === "1") {
  linkFrame({ firmware: { notice: createStore(() => ({ stage: "updateAvailable", firmwareVersion: "2.4.0" })) } });
}
if (params.get("tasks") === "1") {
  linkFrame({
    tasks: {
      summary: createStore(() => ({ loadError: false, openToday: 3, active: 7, scheduledToday: 2 })),
      firstOpenTask: () => null,
    },
  });
}
if (params.get("unread") === "1") {
  const state = createStore(() => ({ unreadCount: 1, isPresented: false }));
  linkFrame({
    support: {
      state,
      present: () => state.setState({ isPresented: true }),
      dismiss: () => state.setState({ isPresented: false }),
      flushDraft: () => Promise.resolve(),
    },
  });
}

const section = params.get("section");
if (isSection(section)) Navigator.navigate(section);

createRoot(document.getElementById("root")!).render(<AppRoot />);

// After the first render, so the frame's own focus tracking does not undo it.
setTimeout(() => {
  if (params.get("inactive") === "1") UiStore.setState({ windowFocused: false });
  const open = params.get("open");
  if (open === "shortcuts") openShortcuts();
  if (open === "support") ShellActions.support();
  if (open === "menu") document.querySelector<HTMLButtonElement>(".topbar > .h-icon-btn")?.click();
  if (params.get("celebrate") === "1") Navigator.celebrate();
}, 50);
