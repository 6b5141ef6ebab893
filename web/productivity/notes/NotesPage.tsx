// The notes section: the library of saved notes and templates beside the selected note, the
// device's status for notes below. Narrower than 680 pixels the page shows the library or
// the detail, with a way back.
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from "react";
import { Button, IconButton } from "../../shared/kit/Button";
import type { PageRehearsal } from "../../shared/feature/screens";
import { Notice } from "../../shared/kit/Notice";
import { PageShell } from "../../shared/kit/PageShell";
import { SettingsStore, useTranslate } from "../../shared/settings/settingsStore";
import "../../shared/styles/notes.css";
import { NoteStore } from "./mainNoteStore";
import { NoteDetail } from "./NoteDetail";
import { NoteDeviceStatus } from "./NoteDeviceStatus";
import { listedNotes, NoteLibrary, type NoteScope } from "./NoteLibrary";
import type { NoteStoreApi } from "./noteStore";
import { noteTemplates } from "./noteTemplates";
import { useNoteConditions, type NoteConditions } from "./useNoteConditions";

export const NARROW_NOTES_WIDTH = 680;

// The layout the page was last drawn in. The window's width seldom changes between two visits,
// so a visit draws that layout at once, and the measure below only confirms it instead of
// drawing the page a second time.
let lastNarrow = false;

// Measured before the page is first painted, so that a narrow window never shows the wide
// layout for a frame.
function useNarrow(): [React.RefObject<HTMLDivElement | null>, boolean] {
  const ref = useRef<HTMLDivElement>(null);
  const [narrow, setNarrow] = useState(lastNarrow);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const apply = (width: number) => {
      // Drawn outside the document (out of sight, ahead of a visit), the page has no width.
      if (!element.isConnected) return;
      lastNarrow = width < NARROW_NOTES_WIDTH;
      setNarrow(lastNarrow);
    };
    apply(element.getBoundingClientRect().width);
    if (typeof ResizeObserver !== "function") return;
    const observer = new ResizeObserver(([entry]) => apply(entry.contentRect.width));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return [ref, narrow];
}

export function NotesView({ notes, conditions }: { notes: NoteStoreApi; conditions: NoteConditions }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const saved = notes((state) => state.notes);
  const draft = notes((state) => state.draft);
  const editorOpen = notes((state) => state.isEditorPresented);
  const errorMessage = notes((state) => state.errorMessage);
  const lastUserMessage = notes((state) => state.lastUserMessage);
  const [query, setQuery] = useState("");
  const [scope, setScope] = useState<NoteScope>("all");
  const [detailOpen, setDetailOpen] = useState(false);
  const openDetail = useCallback(() => setDetailOpen(true), []);
  const [surface, narrow] = useNarrow();

  const untitled = t("notes.untitled");
  const templates = useMemo(() => noteTemplates(language), [language]);
  const listed = useMemo(() => listedNotes(saved, templates, scope, query, untitled), [saved, templates, scope, query, untitled]);
  const shown = draft.body.trim() !== "" ? draft : null;
  const listedIds = listed.map((note) => note.id).join("\n");

  // Keeps a listed note selected; the messages of the action that changed the list stay. A
  // page drawn outside the document (out of sight, ahead of a visit) leaves the selection be.
  useEffect(() => {
    if (!surface.current?.isConnected) return;
    const state = notes.getState();
    if (state.isEditorPresented) return;
    const current = state.draft.body.trim() !== "" ? state.draft : null;
    if (current && listed.some((note) => note.id === current.id)) return;
    const { lastUserMessage: message, errorMessage: error } = state;
    const first = listed[0];
    // A blank note with nothing selected is what a new note would be: making one would only
    // draw the page again.
    if (!first && current === null && state.selectedSavedNoteID === null && state.selectedTemplateID === null) return;
    if (!first) notes.newNote();
    else if (scope === "templates") notes.selectTemplate(first);
    else notes.selectSaved(first);
    notes.setState({ lastUserMessage: message, errorMessage: error });
    // The listed ids stand for the list.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the ids stand for the list; the store is read as it stands.
  }, [scope, query, listedIds, editorOpen]);

  const banner = errorMessage ? (
    <Notice tone="danger" icon="errorCircle">
      {errorMessage}
    </Notice>
  ) : lastUserMessage ? (
    <Notice tone="success" icon="checkCircle">
      {t(lastUserMessage)}
    </Notice>
  ) : null;

  const library = (
    <NoteLibrary
      notes={notes}
      listed={listed}
      scope={scope}
      query={query}
      shownId={shown?.id ?? null}
      onScope={setScope}
      onQuery={setQuery}
      onChosen={openDetail}
    />
  );
  const detail = <NoteDetail notes={notes} note={shown} conditions={conditions} />;

  let body;
  if (!narrow) {
    body = (
      <div className="notes-split">
        {library}
        {detail}
      </div>
    );
  } else if (detailOpen && shown) {
    body = (
      <div className="notes-narrow">
        <Button variant="ghost" icon="back" className="notes-back" onClick={() => setDetailOpen(false)}>
          {t("notes.title")}
        </Button>
        {detail}
      </div>
    );
  } else {
    body = <div className="notes-narrow">{library}</div>;
  }

  return (
    <PageShell
      title={t("notes.title")}
      subtitle={t("notes.count", saved.length)}
      scrolls={false}
      actions={
        <>
          <IconButton icon="note" quiet label={t("notes.quick")} onClick={() => notes.openQuickNote()} />
          <Button variant="prominent" icon="compose" onClick={() => notes.openNewNoteEditor()}>
            {t("notes.new")}
          </Button>
        </>
      }
    >
      <div className="notes-page" ref={surface}>
        {banner}
        {body}
        <NoteDeviceStatus notes={notes} conditions={conditions} />
      </div>
    </PageShell>
  );
}

export default function NotesPage() {
  const conditions = useNoteConditions();
  return <NotesView notes={NoteStore} conditions={conditions} />;
}

// Its first visit was the slowest against its later ones: the code of its effects and size
// observers ran for the first time there, and the engine was still compiling faster code for
// its drawing. Its effects do nothing outside the document, and it draws in a few
// milliseconds, so it is drawn ahead with them, and more often than a page is by default.
NotesPage.rehearsal = { effects: true, rehearsals: 4 } satisfies PageRehearsal;
