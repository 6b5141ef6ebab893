// The page of the quick-note window. It owns no notes: the main window sends it the quick
// draft and the state of the device, and saves and sends on its behalf.
import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createRoot } from "react-dom/client";
import { call, emitTo, isDesktop, on } from "../../core/bridge";
import { IconButton } from "../../shared/kit/Button";
import { OverlayHost } from "../../shared/kit/OverlayHost";
import { faceDataUrl } from "../../shared/brand/faceArt";
import { detectLanguage, LANGUAGES } from "../../shared/texts/language";
import { loadTexts, translate } from "../../shared/texts/textTable";
import { applyMaterialClass, applyTheme } from "../../shared/styles/theme";
import { newEmptyNote, type Note, type QuickStyle } from "../../shared/notes/note";
import {
  OFFLINE_CONTEXT,
  readToWindow,
  TO_MAIN,
  TO_WINDOW,
  type QuickNoteEnvironment,
  type ToMainMessage,
} from "../../shared/quicknote/channel";
import { QuickNoteEditor } from "../../shared/quicknote/QuickNoteEditor";
import { createRequests } from "./quickNoteRequests";
import { dragRegionHandlers } from "../frame/windowChrome";
import "../../shared/styles/notes.css";
import "../../shared/styles/quick-note-window.css";

const HELLO_EVERY_MS = 900;
const SHOW_ANYWAY_MS = 1800;
const DRAFT_PAUSE_MS = 250;
const WIDTH = 520;

export function windowHeight(contentHeight: number): number {
  return Math.min(760, Math.max(300, Math.ceil(contentHeight)));
}

const post = (message: ToMainMessage) => {
  emitTo("main", TO_MAIN, message).catch(() => undefined);
};

const windowCall = (command: `window:${string}`, args?: Record<string, unknown>) =>
  isDesktop ? call(command, args).catch(() => undefined) : Promise.resolve(undefined);

const glyph = faceDataUrl(0, "none");

function sameText(a: Note, b: Note): boolean {
  return a.body === b.body && a.backgroundHex === b.backgroundHex && a.textHex === b.textHex && a.fontSize === b.fontSize;
}

// What the user typed, under the identity of the main window's quick draft.
function typedInto(draft: Note, typed: Note): Note {
  const { body, backgroundHex, textHex, fontSize, alignment } = typed;
  return { ...draft, body, backgroundHex, textHex, fontSize, alignment, updatedAt: Date.now() };
}

export function QuickNoteWindow() {
  const [draft, setDraftState] = useState<Note>(() => newEmptyNote());
  const [environment, setEnvironment] = useState<QuickNoteEnvironment>(() => ({
    context: OFFLINE_CONTEXT,
    language: detectLanguage(),
    dark: window.matchMedia?.("(prefers-color-scheme: dark)").matches === true,
    material: true,
  }));
  const [presented, setPresented] = useState(1);
  const [settled, setSettled] = useState(0);
  const draftRef = useRef(draft);
  const shown = useRef(false);
  // The user closed the window: it stays hidden until the program opens it again, whatever
  // the main window answers meanwhile (a send's result is followed by a fresh sync).
  const dismissed = useRef(false);
  const synced = useRef(false);
  // The user edited the draft and the main window has not answered with that text yet.
  const unsent = useRef(false);
  const draftTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const sentDrafts = useRef(new Map<number, Note>());
  const root = useRef<HTMLDivElement>(null);

  const setDraft = (note: Note) => {
    draftRef.current = note;
    setDraftState(note);
  };
  const cancelDraftTimer = () => {
    if (draftTimer.current !== null) clearTimeout(draftTimer.current);
    draftTimer.current = null;
  };
  const selfShow = useCallback(() => {
    if (shown.current || dismissed.current) return;
    shown.current = true;
    void windowCall("window:show").then(() => windowCall("window:set_focus"));
  }, []);

  // A late "saved" or "sent" means the note exists: the draft it carried is done with, so it
  // is neither shown as failed nor saved a second time when the window closes.
  const requests = useRef(
    createRequests((_kind, ok) => {
      if (!ok) return;
      setSettled((count) => count + 1);
    }),
  ).current;

  useEffect(() => {
    const offWindow = on(TO_WINDOW, (payload) => {
      const message = readToWindow(payload, environment.language);
      if (!message) return;
      if (message.type === "result") {
        const carried = sentDrafts.current.get(message.id);
        sentDrafts.current.delete(message.id);
        if (message.ok && carried && sameText(carried, draftRef.current)) setDraft(newEmptyNote());
        requests.result(message.id, message.ok);
        return;
      }
      setEnvironment({ context: message.context, language: message.language, dark: message.dark, material: message.material });
      if (message.type === "sync") {
        synced.current = true;
        // A sync that crossed the user's typing (the main window answered late, or a hello
        // went out just before) must not wipe the text: it stays, and goes to the main window.
        if (unsent.current && !sameText(message.draft, draftRef.current)) {
          draftChanged(typedInto(message.draft, draftRef.current));
        } else {
          unsent.current = false;
          cancelDraftTimer();
          setDraft(message.draft);
        }
        selfShow();
      }
    });
    const offOpened = on("quicknote://opened", () => {
      setPresented((count) => count + 1);
      dismissed.current = false;
      shown.current = true;
      post({ type: "hello" });
    });
    post({ type: "hello" });
    const hello = setInterval(() => {
      if (synced.current) clearInterval(hello);
      else post({ type: "hello" });
    }, HELLO_EVERY_MS);
    const showAnyway = setTimeout(selfShow, SHOW_ANYWAY_MS);
    // The program hides this window on a close from the desktop without asking the page; the
    // draft is kept as on the page's own close.
    const onHidden = () => {
      if (document.visibilityState !== "hidden" || !shown.current) return;
      cancelDraftTimer();
      unsent.current = false;
      shown.current = false;
      dismissed.current = true;
      post({ type: "close", draft: draftRef.current });
    };
    document.addEventListener("visibilitychange", onHidden);
    return () => {
      document.removeEventListener("visibilitychange", onHidden);
      offWindow();
      offOpened();
      clearInterval(hello);
      clearTimeout(showAnyway);
    };
    // Set up once; the language it falls back to is only a first guess.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the listeners live as long as the window.
  }, []);

  // Each message brings a new environment; the theme is applied again only when one of these changes.
  const { dark, material, language } = environment;
  useEffect(() => {
    applyTheme(dark ? "dark" : "light");
    document.documentElement.lang = language;
    if (!isDesktop) return;
    call("window_set_material", { enabled: material }).then(
      (answer) => applyMaterialClass(answer === true, document.documentElement),
      () => applyMaterialClass(false, document.documentElement),
    );
    void windowCall("window:set_theme", { theme: dark ? "dark" : "light" });
  }, [dark, material, language]);

  useLayoutEffect(() => {
    const element = root.current;
    if (!element || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(() => {
      void windowCall("window:set_size", { width: WIDTH, height: windowHeight(element.getBoundingClientRect().height) });
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  // Keeps the edited draft and tells the main window once typing pauses.
  function draftChanged(note: Note) {
    unsent.current = true;
    setDraft(note);
    cancelDraftTimer();
    draftTimer.current = setTimeout(() => {
      draftTimer.current = null;
      post({ type: "draft", draft: draftRef.current });
    }, DRAFT_PAUSE_MS);
  }
  const edit = (change: Partial<Note>) => draftChanged({ ...draftRef.current, ...change, updatedAt: Date.now() });

  // A request and a close carry the draft themselves.
  const ask = (kind: "save" | "send") => {
    cancelDraftTimer();
    unsent.current = false;
    const carried = draftRef.current;
    return requests.request(kind, (id) => {
      sentDrafts.current.set(id, carried);
      post({ type: kind, id, draft: carried });
    });
  };

  const close = () => {
    cancelDraftTimer();
    unsent.current = false;
    post({ type: "close", draft: draftRef.current });
    shown.current = false;
    dismissed.current = true;
    void windowCall("window:hide");
  };

  const t = (key: string) => translate(environment.language, key);
  return (
    <div className="qn-window" ref={root}>
      <QuickNoteEditor
        model={{
          language: environment.language,
          draft,
          context: environment.context,
          presented,
          settled,
          setBody: (body) => edit({ body }),
          applyStyle: (style: QuickStyle) =>
            edit({ backgroundHex: style.backgroundHex, textHex: style.textHex, fontSize: style.fontSize, alignment: style.alignment }),
          save: () => ask("save"),
          send: () => ask("send"),
          close,
        }}
        header={(closeEditor) => (
          <div className="quick-head" {...dragRegionHandlers({ call, isDesktop })}>
            <span className="quick-glyph">
              <img src={glyph} alt="" />
            </span>
            <span className="quick-title">{t("quick.title")}</span>
            <IconButton
              icon="openExternal"
              small
              label={t("quick.open")}
              onClick={() => {
                post({ type: "open-main", section: "notes" });
                closeEditor();
              }}
            />
            <IconButton icon="close" small label={t("quick.close")} onClick={closeEditor} />
          </div>
        )}
      />
      <OverlayHost />
    </div>
  );
}

// Entry of the window "quicknote". It draws in the main window's language, which it learns
// only from the main window's messages and which may change with any of them, so it has every
// language's texts before it draws. A language that fails to load shows its keys; the engine's
// console says why.
export async function mount(element: HTMLElement): Promise<void> {
  document.documentElement.classList.add("quick-note-window");
  const loads = await Promise.allSettled(LANGUAGES.map((language) => loadTexts(language)));
  for (const load of loads) if (load.status === "rejected") console.error("quick note: texts not loaded", load.reason);
  createRoot(element).render(<QuickNoteWindow />);
}

