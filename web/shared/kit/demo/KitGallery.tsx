import { useState, type ReactNode } from "react";
import { Button, IconButton } from "../Button";
import { Dialog } from "../Dialog";
import { Disclosure } from "../Disclosure";
import { Divider } from "../Divider";
import { EmptyState } from "../EmptyState";
import { Icon } from "../Icon";
import { KIT_ICONS, type KitIconName } from "../icons";
import { Notice } from "../Notice";
import { confirmDialog, openMenu } from "../overlayStore";
import { Popover } from "../Popover";
import { ProgressBar } from "../ProgressBar";
import { SegmentedControl } from "../SegmentedControl";
import { Select } from "../Select";
import { Spinner } from "../Spinner";
import { Stepper } from "../Stepper";
import { TextArea, TextField } from "../TextField";
import { Toggle } from "../Toggle";
import { word, type DemoLanguage } from "./demoTexts";

function Section({ title, children, wide = false }: { title: string; children: ReactNode; wide?: boolean }) {
  return (
    <section className={`h-card demo-section${wide ? " wide" : ""}`}>
      <h3>{title}</h3>
      {children}
    </section>
  );
}

function Row({ children }: { children: ReactNode }) {
  return <div className="demo-row">{children}</div>;
}

export function openDemoMenu(anchor: Element, language: DemoLanguage) {
  openMenu(
    anchor,
    [
      { header: true, label: word("notes", language) },
      { label: word("edit", language), icon: "edit", shortcut: "Ctrl+E" },
      { label: word("duplicate", language), icon: "copy" },
      { label: word("favorite", language), icon: "star", disabled: true },
      "separator",
      { label: word("delete", language), icon: "trash", danger: true },
    ],
    240,
  );
}

export function askDemoConfirm(language: DemoLanguage) {
  void confirmDialog({
    title: word("deletePrompt", language),
    message: word("deleteDetail", language),
    confirmLabel: word("delete", language),
    cancelLabel: word("cancel", language),
    danger: true,
  });
}

const LANGUAGE_OPTIONS = [
  { value: "uz", label: "Oʻzbekcha" },
  { value: "en", label: "English" },
  { value: "ru", label: "Русский" },
];

export function KitGallery({ language, startOpen }: { language: DemoLanguage; startOpen: string | null }) {
  const t = (key: Parameters<typeof word>[0]) => word(key, language);
  const [segment, setSegment] = useState<"small" | "medium" | "large">("medium");
  const [align, setAlign] = useState<"left" | "center" | "right">("center");
  const [on, setOn] = useState(true);
  const [goal, setGoal] = useState(4);
  const [query, setQuery] = useState("Focus");
  const [lang, setLang] = useState<string>(language);
  const [dialogOpen, setDialogOpen] = useState(startOpen === "dialog");
  const [popoverOpen, setPopoverOpen] = useState(startOpen === "popover");
  const [popoverAnchor, setPopoverAnchor] = useState<HTMLButtonElement | null>(null);
  const [, force] = useState(0);

  return (
    <div className="h-page">
      <header className="h-page-header">
        <div>
          <h1>UI kit</h1>
          <p>{t("pageSubtitle")}</p>
        </div>
        <div className="h-page-actions">
          <Button icon="add" size="large" variant="prominent">
            {t("newTask")}
          </Button>
        </div>
      </header>
      <div className="h-page-scroll">
        <div className="h-page-body demo-grid">
          <Section title="Button" wide>
            <Row>
              <Button icon="save">{t("save")}</Button>
              <Button variant="prominent" icon="display">{t("send")}</Button>
              <Button variant="accent">{t("save")}</Button>
              <Button variant="danger" icon="trash">{t("delete")}</Button>
              <Button variant="ghost" iconRight="chevronDown">{t("cancel")}</Button>
              <Button variant="link">{t("advanced")}</Button>
            </Row>
            <Row>
              <Button size="compact" icon="add">{t("newTask")}</Button>
              <Button size="large" variant="accent" icon="play">{t("focus")}</Button>
              <Button loading variant="prominent">{t("send")}</Button>
              <Button loading size="compact">{t("save")}</Button>
              <Button disabled>{t("save")}</Button>
              <Button disabled variant="prominent">{t("send")}</Button>
            </Row>
            <Button block tip="Ctrl+S" id="tip-target">{t("save")} (block, tooltip)</Button>
          </Section>

          <Section title="IconButton">
            <Row>
              <IconButton icon="more" label="Menu" id="menu-anchor" onClick={(event) => { openDemoMenu(event.currentTarget, language); force((n) => n + 1); }} />
              <IconButton icon="settings" label={t("settings")} small />
              <IconButton icon="edit" label={t("edit")} quiet />
              <IconButton icon="starFilled" label="Accent" ink="accent" />
              <IconButton icon="trash" label={t("delete")} ink="muted" />
              <IconButton icon="sync" label="Disabled" disabled />
            </Row>
          </Section>

          <Section title="SegmentedControl · Toggle · Stepper">
            <SegmentedControl
              aria-label="Size"
              value={segment}
              options={["small", "medium", "large"] as const}
              onChange={setSegment}
              label={(option) => option[0].toUpperCase() + option.slice(1)}
            />
            <SegmentedControl
              fill
              aria-label="Align"
              value={align}
              options={["left", "center", "right"] as const}
              onChange={setAlign}
              label={(option) => option}
              icon={(option) => (option === "left" ? "alignLeft" : option === "center" ? "alignCenter" : "alignRight")}
            />
            <Row>
              <Toggle label={t("sound")} checked={on} onChange={setOn} />
              <Toggle label="off" checked={false} onChange={() => {}} />
              <Toggle label="small" small checked onChange={() => {}} />
              <Toggle label="small off" small checked={false} onChange={() => {}} />
              <Toggle label="disabled" checked disabled onChange={() => {}} />
            </Row>
            <Toggle label={t("sound")} showLabel checked={on} onChange={setOn} />
            <Row>
              <Stepper label={t("goal")} value={goal} min={1} max={12} onChange={setGoal} />
              <Stepper label="max" value={12} min={1} max={12} onChange={() => {}} format={(v) => `${v} h`} />
            </Row>
          </Section>

          <Section title="TextField · TextArea">
            <TextField icon="search" placeholder={t("search")} value={query} onChange={(e) => setQuery(e.target.value)} onClear={() => setQuery("")} clearLabel={t("clear")} />
            <TextField placeholder={t("search")} invalid defaultValue="quick:note" />
            <TextField large placeholder={t("quickTitle")} />
            <TextField mono defaultValue="COM3 · 115200" trailing={<span className="muted">baud</span>} />
            <TextArea placeholder={t("quickPlaceholder")} rows={3} />
          </Section>

          <Section title="Select · Spinner · ProgressBar">
            <Row>
              <Select label={t("language")} value={lang} options={LANGUAGE_OPTIONS} onChange={setLang} />
              <Select label="plain" plain value="none" options={LANGUAGE_OPTIONS} onChange={() => {}} />
              <Select label="disabled" disabled value="en" options={LANGUAGE_OPTIONS} onChange={() => {}} />
            </Row>
            <Row>
              <Spinner />
              <Spinner size={28} />
              <Spinner size={14} />
            </Row>
            <ProgressBar value={0.42} />
            <ProgressBar value={1} tone="success" />
            <ProgressBar value={null} />
          </Section>

          <Section title="Notice">
            <Notice tone="success" icon="checkCircle">{t("saved")}</Notice>
            <Notice tone="warning" icon="warning">{t("offline")}</Notice>
            <Notice tone="danger" icon="errorCircle">{t("failed")}</Notice>
            <Notice tone="info" icon="download">{t("update")}</Notice>
          </Section>

          <Section title="Disclosure · EmptyState · Divider">
            <Disclosure title={t("advanced")} defaultOpen>
              <p className="muted">{t("emptyDetail")}</p>
            </Disclosure>
            <Disclosure title={t("advanced")}>
              <p>hidden</p>
            </Disclosure>
            <Divider />
            <EmptyState icon="tasks" title={t("emptyTitle")} detail={t("emptyDetail")} action={() => {}} actionLabel={t("newTask")} />
            <Divider inset={40} />
          </Section>

          <Section title="Overlays">
            <Row>
              <Button onClick={(event) => openDemoMenu(event.currentTarget, language)} iconRight="chevronDown">Menu</Button>
              <Button ref={setPopoverAnchor} onClick={() => setPopoverOpen((v) => !v)} id="popover-anchor">Popover</Button>
              <Button onClick={() => setDialogOpen(true)}>Dialog</Button>
              <Button variant="danger" onClick={() => askDemoConfirm(language)}>Confirm</Button>
            </Row>
            <Popover anchor={popoverAnchor} open={popoverOpen} onClose={() => setPopoverOpen(false)} align="start">
              <DemoCalendar />
            </Popover>
          </Section>

          <Section title="Cards and rows" wide>
            <div className="h-card">
              {(["bell", "cable", "shield"] as const).map((icon, index) => (
                <div className="h-row" key={icon}>
                  <div className="h-row-icon">
                    <Icon name={icon} />
                  </div>
                  <div className="h-row-text">
                    <div className="h-row-title">{[t("sound"), t("device"), t("advanced")][index]}</div>
                    <div className="h-row-detail">{[t("saved"), t("offline"), t("update")][index]}</div>
                  </div>
                  <div className="h-row-end">
                    <Toggle label="x" checked={index !== 1} onChange={() => {}} />
                  </div>
                </div>
              ))}
            </div>
          </Section>

          <Section title={`KIT_ICONS (${Object.keys(KIT_ICONS).length})`} wide>
            <div className="demo-icons">
              {(Object.keys(KIT_ICONS) as KitIconName[]).map((name) => (
                <div key={name} className="demo-icon" data-tip={name}>
                  <Icon name={name} size={20} />
                  <span>{name}</span>
                </div>
              ))}
            </div>
          </Section>

          <Section title="Calendar · time">
            <Row>
              <div className="h-card elevated">
                <DemoCalendar />
              </div>
              <div style={{ display: "flex", flexDirection: "column", gap: 10 }}>
                <div className="h-time" role="group" aria-label="Start">
                  <input defaultValue="07" aria-label="Start HH" />:<input defaultValue="30" aria-label="Start MM" />
                </div>
                <div className="h-time disabled" role="group" aria-label="End">
                  <input defaultValue="23" aria-label="End HH" disabled />:<input defaultValue="00" aria-label="End MM" disabled />
                </div>
                <button className="h-select" style={{ minWidth: 190 }}>
                  <span className="value">Sat, 14 December 2025</span>
                  <Icon name="calendar" size={15} className="chev" />
                </button>
              </div>
            </Row>
          </Section>
        </div>
      </div>
      <Dialog
        open={dialogOpen}
        onClose={() => setDialogOpen(false)}
        title={t("newTask")}
        subtitle={t("pageSubtitle")}
        icon="tasks"
        closeLabel={t("close")}
        footer={
          <>
            <Button onClick={() => setDialogOpen(false)}>{t("cancel")}</Button>
            <Button variant="accent" onClick={() => setDialogOpen(false)}>{t("save")}</Button>
          </>
        }
      >
        <div style={{ display: "flex", flexDirection: "column", gap: 12 }}>
          <TextField data-autofocus placeholder={t("quickTitle")} />
          <SegmentedControl aria-label="Size" value={segment} options={["small", "medium", "large"] as const} onChange={setSegment} label={(o) => o} />
          <TextArea placeholder={t("quickPlaceholder")} rows={3} />
        </div>
      </Dialog>
    </div>
  );
}

function DemoCalendar() {
  const days = Array.from({ length: 35 }, (_, index) => index - 5);
  return (
    <div className="h-calendar">
      <div className="head">
        <IconButton icon="chevronLeft" label="Previous" small />
        <strong>December 2025</strong>
        <IconButton icon="chevronRight" label="Next" small />
      </div>
      <div className="grid">
        {["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"].map((day) => (
          <div className="dow" key={day}>{day}</div>
        ))}
        {days.map((offset) => {
          const outside = offset < 1 || offset > 31;
          const date = outside ? (offset < 1 ? 30 + offset : offset - 31) : offset;
          const classes = ["day", outside && "outside", offset === 12 && "today", offset === 14 && "selected"].filter(Boolean).join(" ");
          return (
            <button key={offset} className={classes}>
              {date}
            </button>
          );
        })}
      </div>
    </div>
  );
}
