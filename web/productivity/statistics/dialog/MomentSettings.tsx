// The settings column of the moments dialog: period, moment, metric, style, privacy and the
// report's details. Everything is locked while a presentation or a save runs.
import { Button } from "../../../shared/kit/Button";
import { Disclosure } from "../../../shared/kit/Disclosure";
import { Icon } from "../../../shared/kit/Icon";
import { SegmentedControl } from "../../../shared/kit/SegmentedControl";
import { Select } from "../../../shared/kit/Select";
import { Toggle } from "../../../shared/kit/Toggle";
import { MomentCanvas } from "../cards/MomentCanvas";
import { effectiveTheme, MOMENT_TEMPLATES, MOMENT_THEMES, templateTitle, themeAllowed, type MomentTemplate } from "../momentProjection";
import type { MetricKey } from "../statisticsSnapshot";
import type { DialogTexts } from "./dialogTexts";
import { primaryChoices, STYLE_THEMES, themeLockReason } from "./momentsDialogModel";
import type { MomentsDialogModel } from "./useMomentsDialog";

function metricName(key: MetricKey, texts: DialogTexts): string {
  if (key === "focusSeconds") return texts.focusTime;
  if (key === "tasks") return texts.report.tasks;
  if (key === "habits") return texts.report.habits;
  return texts.report.sessions;
}

function Field({ label, children }: { label: string; children: React.ReactNode }) {
  return (
    <div className="moments-field">
      <div className="moments-label">{label}</div>
      {children}
    </div>
  );
}

export function MomentSettings({ m }: { m: MomentsDialogModel }) {
  const { texts, choices, locked, card } = m;
  const privacy = (change: Partial<typeof choices.privacy>) => m.choose({ privacy: { ...choices.privacy, ...change } });
  const styles = STYLE_THEMES.map((theme) => {
    const styleCard = m.styleCard(theme);
    return { theme, card: styleCard, allowed: themeAllowed(styleCard, theme), reason: themeLockReason(texts.report, theme) };
  });
  const current = effectiveTheme(card);
  return (
    <div className="moments-settings">
      <Field label={texts.period}>
        <SegmentedControl
          value={m.week ? "week" : "today"}
          options={["today", "week"] as const}
          label={(option) => (option === "week" ? texts.week : texts.today)}
          onChange={(option) => m.setPeriod(option === "week")}
          disabled={locked}
          fill
        />
      </Field>
      <Field label={texts.moment}>
        <Select<MomentTemplate>
          value={choices.template}
          options={MOMENT_TEMPLATES.map((template) => ({ value: template, label: templateTitle(template, texts.report) }))}
          onChange={(template) => m.choose({ template })}
          label={texts.moment}
          disabled={locked}
          width="100%"
        />
        {m.available ? null : <p className="moments-note">{choices.template === 5 ? texts.milestoneMissing : texts.noData}</p>}
      </Field>
      <Field label={texts.primary}>
        {choices.template === 1 || choices.template === 4 ? (
          <Select<MetricKey>
            value={choices.primary}
            options={primaryChoices(m.snapshot).map((key) => ({ value: key, label: metricName(key, texts) }))}
            onChange={(primary) => m.choose({ primary })}
            label={texts.primary}
            disabled={locked}
            width="100%"
          />
        ) : (
          <p className="moments-note">{card.unit}</p>
        )}
        <Toggle checked={choices.supporting} onChange={(supporting) => m.choose({ supporting })} label={texts.supporting} showLabel disabled={locked} />
      </Field>
      <Field label={texts.style}>
        <div className="moments-styles">
          {styles.map(({ theme, card: styleCard, allowed, reason }) => (
            <button
              key={theme}
              type="button"
              className="moments-style"
              aria-label={MOMENT_THEMES[theme].name}
              disabled={locked || !allowed}
              data-tip={allowed ? undefined : reason}
              aria-pressed={current === theme}
              onClick={() => m.chooseStyle(theme)}
            >
              {allowed ? <MomentCanvas projection={styleCard} style={{ height: 52 }} /> : <span className="moments-lock"><Icon name="lock" size={18} /></span>}
              <span className="moments-style-name">
                {MOMENT_THEMES[theme].name}
                {current === theme ? <Icon name="checkmark" size={14} /> : null}
              </span>
            </button>
          ))}
        </div>
        {styles
          .filter((style) => !style.allowed)
          .map((style) => (
            <p key={style.theme} className="moments-note">
              {MOMENT_THEMES[style.theme].name}: {style.reason}
            </p>
          ))}
      </Field>
      <Disclosure title={texts.privacy}>
        <div className="moments-toggles">
          <Toggle checked={choices.privacy.showDate} onChange={(showDate) => privacy({ showDate })} label={texts.showDate} showLabel disabled={locked} />
          <Toggle checked={choices.privacy.showName} onChange={(showName) => privacy({ showName })} label={texts.showName} showLabel disabled={locked} />
          <Toggle
            checked={choices.privacy.showTaskTitle}
            onChange={(showTaskTitle) => privacy({ showTaskTitle })}
            label={texts.taskTitle}
            showLabel
            disabled={locked || choices.template !== 2}
          />
        </div>
      </Disclosure>
      <Disclosure title={texts.pdfDetails}>
        <Toggle checked={choices.privacy.showDetails} onChange={(showDetails) => privacy({ showDetails })} label={texts.habitNames} showLabel disabled={locked} />
      </Disclosure>
      {m.resultsChanged ? (
        <Button icon="refresh" onClick={m.refresh} disabled={locked}>
          {texts.refresh}
        </Button>
      ) : null}
    </div>
  );
}
