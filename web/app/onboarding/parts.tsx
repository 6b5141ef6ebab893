// Pieces every setup card uses: the brand mark, a step's header, its notice and the device card.
// They draw from what they are given, so the setup's first step draws with them before its store
// has started.
import type { ReactNode } from "react";
import { faceDataUrl } from "../../shared/brand/faceArt";
import { Icon } from "../../shared/kit/Icon";
import type { KitIconName } from "../../shared/kit/icons";
import { Notice, type NoticeTone } from "../../shared/kit/Notice";
import type { TextArgument } from "../../shared/texts/format";
import type { Language } from "../../shared/texts/language";
import { translate } from "../../shared/texts/textTable";
import { dragRegionHandlers } from "../frame/windowChrome";

const mark = faceDataUrl(0, "none");

export type StepText = (key: string, ...args: TextArgument[]) => string;

// The setup's texts are in the language chosen in it, which may not be the program's yet.
export function stepText(language: Language): StepText {
  return (key, ...args) => translate(language, key, ...args);
}

export function BrandMark({ size = 92 }: { size?: number }) {
  return (
    <div
      className="onb-mark"
      style={{ width: size, height: size, borderRadius: size * 0.24 }}
      {...dragRegionHandlers()}
    >
      <img src={mark} alt="" draggable={false} style={{ width: size * 0.76 }} />
    </div>
  );
}

export function StepHeader({ icon, title, subtitle }: { icon: KitIconName; title: string; subtitle: string }) {
  return (
    <div className="onb-header">
      <span className="onb-header-icon">
        <Icon name={icon} size={22} />
      </span>
      <div>
        <h2>{title}</h2>
        <p>{subtitle}</p>
      </div>
    </div>
  );
}

export function StepNotice({ tone, icon, children }: { tone: NoticeTone; icon: KitIconName; children: ReactNode }) {
  return (
    <Notice tone={tone} icon={icon} className="onb-notice">
      {children}
    </Notice>
  );
}

export function DeviceCard({
  size,
  title,
  lines,
  pill,
  on,
}: {
  size: number;
  title: string;
  lines: ReactNode[];
  pill?: string;
  on?: boolean;
}) {
  return (
    <div className="onb-device h-card">
      <BrandMark size={size} />
      <div className="onb-device-text">
        <strong>{title}</strong>
        {lines.map((line, index) => (
          <span key={index}>{line}</span>
        ))}
      </div>
      {pill ? <span className={on ? "onb-pill on" : "onb-pill"}>{pill}</span> : null}
    </div>
  );
}
