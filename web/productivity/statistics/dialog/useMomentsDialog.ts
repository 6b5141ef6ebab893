// The moments dialog's state: the snapshot and the card's choices, the presentation on the
// device, saving, the revision poll and the preview's animation. Settings are locked while a
// presentation or a save runs, so the card cannot change under either.
import { useEffect, useMemo, useRef, useState } from "react";
import type { ArtworkFormat } from "../cards/momentTimeline";
import { createMomentPresenter, type PresentationView } from "../momentPresentation";
import { DEFAULT_PRIVACY, templateAvailable, themeAllowed, type MomentThemeId } from "../momentProjection";
import { buildStatisticsSnapshot, type StatisticsSnapshot } from "../statisticsSnapshot";
import { dialogTexts } from "./dialogTexts";
import {
  cardOf,
  firstPrimary,
  isWeekSnapshot,
  milestoneOf,
  presentationActive,
  styleCardOf,
  styleChoice,
  templateFor,
  type CardChoices,
} from "./momentsDialogModel";
import type { MomentsDialogServices } from "./momentsServices";
import { useMomentAnimation } from "./useMomentAnimation";

export const REVISION_POLL_MS = 2000;

const newUuid = () => crypto.randomUUID();

function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}

export function useMomentsDialog(opened: StatisticsSnapshot, services: MomentsDialogServices, language: string, name: string) {
  const texts = useMemo(() => dialogTexts(language), [language]);
  const reducedMotion = prefersReducedMotion();
  const [snapshot, setSnapshot] = useState(opened);
  const [choices, setChoices] = useState<CardChoices>(() => ({
    template: templateFor(opened),
    primary: firstPrimary(opened),
    supporting: true,
    theme: 0,
    privacy: DEFAULT_PRIVACY,
  }));
  const [momentId, setMomentId] = useState(newUuid);
  const [resultsChanged, setResultsChanged] = useState(false);
  // The file being made, shown on its button from the click on.
  const [saving, setSaving] = useState<"pdf" | "image" | null>(null);
  const exporting = saving !== null;
  const [message, setMessage] = useState("");
  const [view, setView] = useState<PresentationView>({ status: null, message: null });
  const [format, setFormatState] = useState<ArtworkFormat>("device");
  const [animation, setAnimationState] = useState(true);
  const animator = useMomentAnimation(animation && !reducedMotion);
  const link = services.useDeviceLink();
  const week = isWeekSnapshot(snapshot);

  // Once the dialog closes the device calls fail, which ends a running poll at its next check.
  const closed = useRef(false);
  const presenter = useMemo(() => {
    const guarded = {
      presentMoment: (moment: unknown, token: string) =>
        closed.current ? Promise.reject(new Error("closed")) : services.device.presentMoment(moment, token),
      momentStatus: (token: string, cancel?: boolean) =>
        closed.current ? Promise.reject(new Error("closed")) : services.device.momentStatus(token, cancel),
    };
    return createMomentPresenter({
      device: guarded,
      onChange: (next) => !closed.current && setView(next),
      claimMilestone: (key) => services.journal.claimMilestone(key),
    });
  }, [services]);

  const context = useMemo(() => ({ momentId, snapshot, reducedMotion, name }), [momentId, snapshot, reducedMotion, name]);
  // The same card objects until a choice changes, so the previews are not drawn again on every
  // render (a save's busy state among them).
  const cards = useMemo(
    () => ({ card: cardOf(choices, context), styles: ([0, 1, 2, 3] as const).map((theme) => styleCardOf(theme, choices, context)) }),
    [choices, context],
  );
  const card = cards.card;
  const available = templateAvailable(choices.template, snapshot);
  const active = presentationActive(view.status);
  const locked = active || exporting;

  // Plays once on opening; the poll notices a journal that moved on from the snapshot.
  useEffect(() => {
    closed.current = false;
    animator.play();
    return () => {
      closed.current = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the animation plays once, on opening.
  }, []);

  useEffect(() => {
    const timer = window.setInterval(() => {
      setResultsChanged(services.journal.momentsHistory().revision !== snapshot.sourceRevision);
    }, REVISION_POLL_MS);
    return () => window.clearInterval(timer);
  }, [services, snapshot]);

  // A changed card: a theme it does not allow falls back to Pulse, and it is a new moment.
  const first = useRef(true);
  useEffect(() => {
    if (first.current) {
      first.current = false;
      return;
    }
    setChoices((current) => {
      const projected = cardOf(current, { momentId, snapshot, reducedMotion, name });
      return themeAllowed(projected, current.theme) ? current : { ...current, theme: 0 };
    });
    setMomentId(newUuid());
    animator.stop();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- only a change of the card's choices makes a new moment.
  }, [choices.template, choices.primary, choices.supporting, choices.theme, choices.privacy]);

  const claim = () => {
    const milestone = card.template === 5 ? milestoneOf(snapshot) : undefined;
    if (milestone) services.journal.claimMilestone(milestone);
  };

  const refresh = (forWeek: boolean) => {
    const next = buildStatisticsSnapshot(
      services.journal.momentsHistory(),
      language,
      forWeek,
      services.now(),
      services.journal.momentsLoadFailed,
    );
    setSnapshot(next);
    setChoices((current) => ({ ...current, template: templateFor(next), primary: firstPrimary(next) }));
    setResultsChanged(false);
    setMomentId(newUuid());
    animator.stop();
  };

  const save = async (kind: "pdf" | "image") => {
    setSaving(kind);
    try {
      const saved =
        kind === "pdf"
          ? await services.saveFile("Qorvex-Moment.pdf", await services.renderReport(card), [{ name: "PDF", extensions: ["pdf"] }], texts.pdf)
          : await services.saveFile(
              "Qorvex-Moment.png",
              await services.renderImage(card, format === "story" ? "story" : "square"),
              [{ name: "PNG", extensions: ["png"] }],
              texts.saveImage,
            );
      if (saved) {
        claim();
        setMessage(texts.saved);
      }
    } catch {
      setMessage(texts.saveFailed);
    } finally {
      setSaving(null);
    }
  };

  return {
    texts,
    snapshot,
    week,
    choices,
    card,
    context,
    available,
    active,
    locked,
    exporting,
    saving,
    resultsChanged,
    message: message || view.message || "",
    status: view.status,
    link,
    format,
    animation: animation && !reducedMotion,
    reducedMotion,
    time: animator.time,
    styleCard: (theme: MomentThemeId) => cards.styles[theme],
    choose: (change: Partial<CardChoices>) => setChoices((current) => ({ ...current, ...change })),
    chooseStyle: (theme: MomentThemeId) => setChoices((current) => ({ ...current, ...styleChoice(theme, current, week), theme })),
    setPeriod: (forWeek: boolean) => refresh(forWeek),
    refresh: () => refresh(week),
    setFormat: (next: ArtworkFormat) => {
      setFormatState(next);
      animator.stop();
    },
    setAnimation: (on: boolean) => {
      setAnimationState(on);
      if (on && !reducedMotion) {
        // The animation is allowed from this render on.
        window.setTimeout(animator.play, 0);
      } else animator.stop();
    },
    replay: animator.play,
    hold: animator.stop,
    show: () => {
      setMessage("");
      void presenter.present(card, snapshot.milestoneEvidence).then(() => undefined);
    },
    finish: () => void presenter.finish(language),
    save: (kind: "pdf" | "image") => void save(kind),
  };
}

export type MomentsDialogModel = ReturnType<typeof useMomentsDialog>;
