// The dialog in which the user creates or edits a task. While a new task is being typed the
// device shows that the user is writing; the editor ends that cue once, however it closes.
import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import { pickByLanguage } from "../../../shared/texts/language";
import { useTranslate, SettingsStore } from "../../../shared/settings/settingsStore";
import { Button } from "../../../shared/kit/Button";
import { Dialog } from "../../../shared/kit/Dialog";
import { SegmentedControl } from "../../../shared/kit/SegmentedControl";
import { Select } from "../../../shared/kit/Select";
import { Stepper } from "../../../shared/kit/Stepper";
import { TextArea, TextField } from "../../../shared/kit/TextField";
import { Toggle } from "../../../shared/kit/Toggle";
import { DatePicker } from "../../../shared/day/DatePicker";
import { TimePicker } from "../../../shared/day/TimePicker";
import type { TaskEditorProps } from "../../../shared/feature/screens";
import { FocusTimer } from "../../focus/public";
import { FOCUS_DURATION_MINUTES, TASK_PRIORITIES, TASK_TAG_PRESETS } from "../task";
import { TaskStore } from "../taskStore";
import {
  canSave,
  dayForPreset,
  DURATION_CHIPS,
  EDITOR_STATUSES,
  editorResult,
  hasUnsavedEdits,
  initialEditorValues,
  PLAN_PRESETS,
  setDuration,
  settleDuration,
  typeDuration,
  type EditorValues,
  type PlanPreset,
} from "./editorValues";

const TITLE_LENGTH = 500;
const CUSTOM_TAG_LENGTH = 40;
const PRIORITIES_SHOWN = [...TASK_PRIORITIES].reverse();

export function TaskEditor({ editor, onClose }: TaskEditorProps) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const [opened] = useState<EditorValues>(() => initialEditorValues(editor, Date.now()));
  const [values, setValues] = useState<EditorValues>(opened);
  // Whether the write cue went out; null until the editor of a new task has asked.
  const writeBegun = useRef<boolean | null>(null);
  const handled = useRef(false);
  const isNew = editor.mode === "new";

  useEffect(() => {
    if (isNew && writeBegun.current === null) writeBegun.current = TaskStore.beginNewTask(FocusTimer.active());
  }, [isNew]);

  const change = (patch: Partial<EditorValues>) => setValues((current) => ({ ...current, ...patch }));

  const close = () => {
    if (isNew && !handled.current) {
      handled.current = true;
      TaskStore.cancelNewTask(writeBegun.current === true);
    }
    onClose();
  };

  const save = () => {
    if (!canSave(values) || TaskStore.getState().loadError !== null) return;
    const result = editorResult(values);
    if (editor.mode === "edit") {
      TaskStore.updateTask(editor.task.id, result);
    } else {
      handled.current = true;
      TaskStore.saveNewTask(result);
    }
    onClose();
  };

  const choosePreset = (preset: PlanPreset) =>
    change({ preset, day: dayForPreset(preset, values.day, Date.now(), language) });

  const onTitleKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key !== "Enter" || event.shiftKey || event.nativeEvent.isComposing) return;
    event.preventDefault();
    save();
  };

  const tagLabel = pickByLanguage(language, "Teg", "Tag", "Тег");
  const footer = (
    <>
      <Button onClick={close}>{t("workflow.cancel")}</Button>
      <span className="spacer" />
      <Button variant="accent" disabled={!canSave(values)} onClick={save}>
        {t("workflow.save")}
      </Button>
    </>
  );

  return (
    <Dialog
      open
      onClose={close}
      keepOnBackdrop={hasUnsavedEdits(values, opened, isNew)}
      title={t(isNew ? "workflow.newTask" : "workflow.editTitle")}
      closeLabel={t("workflow.cancel")}
      width={540}
      height={600}
      footer={footer}
      className="task-editor"
    >
      <div className="editor-form">
        <label className="editor-field">
          <span className="editor-label">{t("workflow.taskTitle")}</span>
          <TextArea
            rows={2}
            data-autofocus
            maxLength={TITLE_LENGTH}
            placeholder={t("workflow.taskTitle")}
            value={values.title}
            onChange={(event) => change({ title: event.target.value })}
            onKeyDown={onTitleKey}
          />
        </label>

        <div className="editor-field">
          <span className="editor-label">{t("workflow.planned")}</span>
          <div className="editor-row">
            <Select
              width={200}
              label={t("workflow.planned")}
              value={values.preset}
              options={PLAN_PRESETS.map((preset) => ({ value: preset, label: t(`workflow.${preset}`) }))}
              onChange={choosePreset}
            />
            {values.preset === "custom" ? (
              <DatePicker
                value={values.day}
                onChange={(day) => change({ day })}
                language={language}
                label={t("workflow.custom")}
                previousLabel={t("workflow.previous")}
                nextLabel={t("workflow.nextPeriod")}
              />
            ) : null}
          </div>
          {values.preset !== "unscheduled" ? (
            <div className="editor-row">
              <Toggle
                checked={values.hasTime}
                onChange={(hasTime) => change({ hasTime })}
                label={t("workflow.setTime")}
                showLabel
              />
              {values.hasTime ? (
                <TimePicker minute={values.minute} onChange={(minute) => change({ minute })} label={t("workflow.time")} />
              ) : null}
            </div>
          ) : null}
        </div>

        <div className="editor-field">
          <span className="editor-label">
            {t("workflow.duration")} <span className="editor-hint">{t("workflow.durationRange")}</span>
          </span>
          <div className="editor-row">
            <TextField
              mono
              inputMode="numeric"
              aria-label={t("workflow.duration")}
              fieldStyle={{ width: 72 }}
              value={values.durationText}
              onChange={(event) => setValues((current) => typeDuration(current, event.target.value))}
              onBlur={() => setValues(settleDuration)}
            />
            <SegmentedControl
              aria-label={t("workflow.duration")}
              value={values.duration}
              options={DURATION_CHIPS}
              label={(minutes) => String(minutes)}
              onChange={(minutes) => setValues((current) => setDuration(current, minutes))}
            />
            <Stepper
              min={FOCUS_DURATION_MINUTES.min}
              max={FOCUS_DURATION_MINUTES.max}
              label={t("workflow.duration")}
              value={values.duration}
              onChange={(minutes) => setValues((current) => setDuration(current, minutes))}
            />
          </div>
        </div>

        <div className="editor-pair">
          <div className="editor-field">
            <span className="editor-label">{tagLabel}</span>
            <Select
              label="Tag"
              value={values.tagChoice}
              options={TASK_TAG_PRESETS.map((tag) => ({
                value: tag,
                label: tag === "Custom" ? t("workflow.customTag") : tag,
              }))}
              onChange={(tagChoice) => change({ tagChoice })}
            />
          </div>
          <div className="editor-field">
            <span className="editor-label">{t("workflow.priority")}</span>
            <Select
              label={t("workflow.priority")}
              value={values.priority}
              options={PRIORITIES_SHOWN.map((priority) => ({ value: priority, label: t(`workflow.${priority}`) }))}
              onChange={(priority) => change({ priority })}
            />
          </div>
        </div>
        {values.tagChoice === "Custom" ? (
          <TextField
            aria-label={t("workflow.customTag")}
            placeholder={t("workflow.customTag")}
            maxLength={CUSTOM_TAG_LENGTH}
            value={values.customTag}
            onChange={(event) => change({ customTag: event.target.value })}
          />
        ) : null}

        {isNew ? null : (
          <SegmentedControl
            aria-label={t("workflow.open")}
            value={values.status}
            options={EDITOR_STATUSES}
            label={(status) => t(`workflow.${status}`)}
            onChange={(status) => change({ status })}
          />
        )}
      </div>
    </Dialog>
  );
}

export default TaskEditor;
