// The moments dialog: pick a moment, its metric, style and privacy, see the card live in
// the three formats, show it on the device or save it as an image or a PDF report.
import { useEffect, useRef, useState } from "react";
import { Button, IconButton } from "../../../shared/kit/Button";
import { Dialog } from "../../../shared/kit/Dialog";
import { holdImage } from "../../../shared/kit/heldImages";
import { Icon } from "../../../shared/kit/Icon";
import { SegmentedControl } from "../../../shared/kit/SegmentedControl";
import { Spinner } from "../../../shared/kit/Spinner";
import { Toggle } from "../../../shared/kit/Toggle";
import type { MomentsDialogProps } from "../../../shared/feature/screens";
import { SettingsStore } from "../../../shared/settings/settingsStore";
import { MomentCanvas } from "../cards/MomentCanvas";
import { MOMENT_DURATION, type ArtworkFormat } from "../cards/momentTimeline";
import type { StatisticsSnapshot } from "../statisticsSnapshot";
import { connectionText } from "./momentsDialogModel";
import { programServices, type MomentsDialogServices } from "./momentsServices";
import { MomentSettings } from "./MomentSettings";
import { useMomentsDialog, type MomentsDialogModel } from "./useMomentsDialog";
import "./momentsDialog.css";

const WIDE_BODY = 760;
const MARK = holdImage("/assets/qorvex-mark.png");
const FORMATS: readonly ArtworkFormat[] = ["device", "story", "square"];

function Preview({ m }: { m: MomentsDialogModel }) {
  const { texts } = m;
  return (
    <div className="moments-preview">
      <SegmentedControl
        value={m.format}
        options={FORMATS}
        label={(format) => (format === "device" ? texts.device : format === "story" ? texts.story : texts.square)}
        onChange={m.setFormat}
        style={{ width: 340 }}
        fill
      />
      <div className={`moments-stage ${m.format}`}>
        <MomentCanvas projection={m.card} format={m.format} seconds={m.time} className="moments-canvas" />
      </div>
      <div className="moments-preview-controls">
        <Toggle checked={m.animation} onChange={m.setAnimation} label={texts.animation} showLabel disabled={m.reducedMotion} />
        <Button icon="replay" size="compact" onClick={m.replay} disabled={!m.animation}>
          {texts.replay}
        </Button>
        <Button icon="pause" size="compact" onClick={m.hold} disabled={m.time >= MOMENT_DURATION}>
          {texts.hold}
        </Button>
      </div>
    </div>
  );
}

function Footer({ m }: { m: MomentsDialogModel }) {
  const { texts, link } = m;
  const status = m.message || connectionText(texts.report, link.connected, link.supportsMoments, m.status);
  return (
    <div className="moments-footer">
      <div className="moments-status" role="status">
        <Icon name={link.connected ? "cable" : "cableOff"} size={16} />
        <span>{status}</span>
      </div>
      <Button icon="pdf" loading={m.saving === "pdf"} onClick={() => m.save("pdf")} disabled={m.exporting || !m.available}>
        {texts.pdf}
      </Button>
      {m.active ? <Button onClick={m.finish}>{texts.finish}</Button> : null}
      {m.format === "device" ? (
        <Button
          variant="accent"
          icon="display"
          onClick={m.show}
          disabled={!link.connected || !link.supportsMoments || !m.available || m.active || m.exporting}
        >
          {texts.show}
        </Button>
      ) : (
        <Button variant="accent" icon={m.saving === "image" ? undefined : "image"} onClick={() => m.save("image")} disabled={m.exporting || !m.available}>
          {m.saving === "image" ? <Spinner size={14} /> : null}
          {texts.saveImage}
        </Button>
      )}
    </div>
  );
}

type Props = MomentsDialogProps & { services?: MomentsDialogServices };

// Every snapshot opened from outside gets a dialog of its own, with nothing kept from the last.
export default function MomentsDialog(props: Props) {
  return <MomentsDialogFor key={(props.snapshot as StatisticsSnapshot).snapshotId} {...props} />;
}

function MomentsDialogFor({ snapshot, onClose, services = programServices }: Props) {
  const language = SettingsStore((state) => state.language);
  const name = SettingsStore((state) => state.userName);
  const m = useMomentsDialog(snapshot as StatisticsSnapshot, services, language, name);
  const body = useRef<HTMLDivElement>(null);
  const [wide, setWide] = useState(true);

  useEffect(() => {
    const element = body.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(([entry]) => setWide(entry.contentRect.width >= WIDE_BODY));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  return (
    <Dialog
      open
      bare
      onClose={onClose}
      width={Math.min(1040, window.innerWidth - 40)}
      height={Math.min(740, window.innerHeight - 40)}
      className="moments-dialog"
      aria-label="Qorvex Moments"
      footer={<Footer m={m} />}
    >
      <header className="moments-head">
        <img src={MARK} alt="" className="moments-mark" draggable={false} />
        <div className="moments-titles">
          <h2>Qorvex Moments</h2>
          <p>{m.texts.subtitle}</p>
        </div>
        <IconButton icon="close" label={m.texts.close} onClick={onClose} />
      </header>
      <div ref={body} className={wide ? "moments-body wide" : "moments-body"}>
        <MomentSettings m={m} />
        <Preview m={m} />
      </div>
    </Dialog>
  );
}
