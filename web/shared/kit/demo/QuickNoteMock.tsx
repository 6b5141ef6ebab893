// A still of the quick-note editor with its device preview, for the notes sheet.
import { Button, IconButton } from "../Button";
import { Icon } from "../Icon";
import { word, type DemoLanguage } from "./demoTexts";

const SWATCHES = ["#C8372D", "#1F5FBF", "#E0A526", "#2F8F5B", "#1F1F1D"];

export function QuickNoteMock({ language }: { language: DemoLanguage }) {
  const t = (key: Parameters<typeof word>[0]) => word(key, language);
  const body = language === "ru" ? "Не беспокоить до 15:00" : language === "en" ? "Do not disturb until 3 pm" : "15:00 gacha bezovta qilmang";
  return (
    <div className="qn-window">
      <div className="quick-note">
        <div className="quick-head">
          <span className="quick-glyph">
            <img src="./assets/app-icon.png" alt="" />
          </span>
          <span className="quick-title">{t("quickTitle")}</span>
          <IconButton icon="openExternal" label="Open" small />
          <IconButton icon="close" label={t("close")} small />
        </div>
        <div className="quick-editor focused">
          <textarea placeholder={t("quickPlaceholder")} defaultValue={body} spellCheck={false} />
          <span className="quick-count">{[...body].length}</span>
        </div>
        <div className="quick-styles">
          {SWATCHES.map((color, index) => (
            <button key={color} className={`quick-swatch${index === 1 ? " selected" : ""}`} style={{ background: color }} aria-label={color} />
          ))}
          <IconButton icon="eye" label="Preview" small />
        </div>
        <div className="note-device" style={{ height: 118 }}>
          <div className="note-device-screen" style={{ background: "#1F5FBF", color: "#F4F2ED" }}>
            <div className="note-device-text" style={{ fontSize: 27, textAlign: "center" }}>{body}</div>
          </div>
        </div>
        <div className="quick-status">
          <Icon name="cable" size={14} />
          <span>{t("ready")}</span>
        </div>
        <div className="quick-status error">
          <Icon name="errorCircle" size={14} />
          <span>{t("failed")}</span>
        </div>
        <div className="quick-footer">
          <Button tip="Ctrl+S">{t("save")}</Button>
          <Button variant="prominent" icon="display" tip="Ctrl+Enter">{t("send")}</Button>
        </div>
      </div>
    </div>
  );
}
