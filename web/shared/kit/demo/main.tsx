// The kit's look-at page. Query parameters:
//   theme=light|dark  mica=1  lang=uz|en|ru  view=kit|frame|quick
//   sidebar=expanded|compact|hidden (frame)  inactive=1 (frame)
//   open=menu|popover|dialog|confirm (kit)
import "../../styles/base.css";
import "../../styles/main-window.css";
import "../../styles/main-window-pages.css";
import "../../styles/setup-screen.css";
import "../../styles/notes.css";
import "../../styles/quick-note-window.css";
import "./demo.css";
import { useEffect } from "react";
import { createRoot } from "react-dom/client";
import { applyMaterialClass, applyTheme } from "../../styles/theme";
import { setKitTextLookup } from "../kitTexts";
import { OverlayHost } from "../OverlayHost";
import { word, type DemoLanguage } from "./demoTexts";
import { FrameMock } from "./FrameMock";
import { askDemoConfirm, KitGallery, openDemoMenu } from "./KitGallery";
import { QuickNoteMock } from "./QuickNoteMock";

const params = new URLSearchParams(location.search);
const language = (["uz", "en", "ru"].includes(params.get("lang") ?? "") ? params.get("lang") : "uz") as DemoLanguage;
const view = params.get("view") ?? "kit";
const open = params.get("open");
const sidebar = (params.get("sidebar") ?? "expanded") as "expanded" | "compact" | "hidden";

applyTheme(params.get("theme") === "dark" ? "dark" : "light");
applyMaterialClass(params.get("mica") === "1");
document.documentElement.lang = language;
if (view === "quick") document.documentElement.classList.add("quick-note-window");
setKitTextLookup((key) => {
  if (key === "close") return word("close", language);
  if (key === "clear") return word("clear", language);
  if (key === "cancel") return word("cancel", language);
  return undefined;
});

function Demo() {
  useEffect(() => {
    if (open === "menu") {
      const anchor = document.getElementById("menu-anchor");
      if (anchor) openDemoMenu(anchor, language);
    } else if (open === "confirm") {
      askDemoConfirm(language);
    }
  }, []);
  return (
    <>
      {view === "frame" ? (
        <FrameMock language={language} mode={sidebar} inactive={params.get("inactive") === "1"} />
      ) : view === "quick" ? (
        <QuickNoteMock language={language} />
      ) : (
        <div className="demo-page">
          <KitGallery language={language} startOpen={open} />
        </div>
      )}
      <OverlayHost />
    </>
  );
}

createRoot(document.getElementById("root")!).render(<Demo />);
