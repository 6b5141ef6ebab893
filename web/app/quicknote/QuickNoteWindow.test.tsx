import { native } from "../../test/quickNoteDesktop";
import { settle } from "../../test/fakeNative";
import { strictTimers } from "../../test/strictTimers";
import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { newEmptyNote } from "../../shared/notes/note";
import { OFFLINE_CONTEXT } from "../../shared/quicknote/channel";
import { translate } from "../../shared/texts/textTable";
import { QuickNoteWindow, windowHeight } from "./QuickNoteWindow";

const toMain = () =>
  native
    .callsOf("event:emit_to")
    .filter((args) => args.target === "main" && args.event === "qn://to-main")
    .map((args) => args.payload as Record<string, unknown>);
const typesToMain = () => toMain().map((message) => message.type);
const windowShowsAndHides = () => native.commands().filter((command) => command === "window:show" || command === "window:hide");

const ready = { ...OFFLINE_CONTEXT, connected: true, supportsNotes: true };

async function advance(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
    await settle();
  });
}

async function fromMain(message: unknown) {
  await act(async () => {
    native.emit("qn://to-window", message);
    await settle();
  });
}

async function mounted() {
  render(<QuickNoteWindow />);
  await act(async () => settle());
}

let restoreTimers = () => {};

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "setInterval", "clearTimeout", "clearInterval"] });
  restoreTimers = strictTimers();
  native.reset();
  native.answer("window_set_material", false);
  for (const command of ["window:show", "window:set_focus", "window:hide", "window:set_theme", "window:set_size"]) native.answer(command, null);
});

afterEach(() => {
  restoreTimers();
  native.reset();
});

const status = () => document.querySelector(".quick-status")!;

describe("the quick-note window", () => {
  it("says hello every 900 ms until the first sync, shows itself then, and takes the draft", async () => {
    await mounted();
    await advance(1000);
    expect(typesToMain()).toEqual(["hello", "hello"]);
    expect(native.commands()).not.toContain("window:show");
    await fromMain({ type: "sync", draft: { ...newEmptyNote(), body: "From main" }, context: ready, language: "ru", dark: true, material: false });
    await advance(3000);
    expect(typesToMain()).toEqual(["hello", "hello"]);
    expect(native.commands()).toContain("window:show");
    expect(screen.getByRole<HTMLTextAreaElement>("textbox").value).toBe("From main");
    expect(document.documentElement.lang).toBe("ru");
  });

  it("shows itself after 1800 ms when the main window does not answer", async () => {
    await mounted();
    await advance(1800);
    expect(native.commands()).toContain("window:show");
    expect(status().textContent).toBe(translate(document.documentElement.lang === "ru" ? "ru" : document.documentElement.lang === "en" ? "en" : "uz", "quick.offline"));
  });

  it("typing and closing within 250 ms: no draft goes out, the close carries the latest text", async () => {
    await mounted();
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Back soon" } });
    await advance(100);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await advance(500);
    expect(typesToMain().filter((type) => type !== "hello")).toEqual(["close"]);
    expect((toMain().at(-1)!.draft as { body: string }).body).toBe("Back soon");
    expect(native.commands()).toContain("window:hide");
  });

  it("a close from the desktop hides the window: the draft goes to the main window once", async () => {
    await mounted();
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Gone for lunch" } });
    const visibility = vi.spyOn(document, "visibilityState", "get").mockReturnValue("hidden");
    document.dispatchEvent(new Event("visibilitychange"));
    document.dispatchEvent(new Event("visibilitychange"));
    visibility.mockRestore();
    await advance(500);
    const closes = toMain().filter((message) => message.type === "close");
    expect(closes.map((message) => (message.draft as { body: string }).body)).toEqual(["Gone for lunch"]);
    expect(typesToMain()).not.toContain("draft");
  });

  it("sends the draft once typing pauses for 250 ms", async () => {
    await mounted();
    const area = screen.getByRole("textbox");
    fireEvent.change(area, { target: { value: "B" } });
    await advance(200);
    fireEvent.change(area, { target: { value: "Be" } });
    await advance(250);
    expect(toMain().filter((message) => message.type === "draft").map((message) => (message.draft as { body: string }).body)).toEqual(["Be"]);
  });

  it("Send carries the typed text to the main window; its result hides the window", async () => {
    await mounted();
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Buy milk" } });
    fireEvent.click(screen.getByRole("button", { name: "Send to display" }));
    await advance(0);
    const send = toMain().find((message) => message.type === "send");
    expect((send?.draft as { body: string } | undefined)?.body).toBe("Buy milk");
    expect(native.commands()).not.toContain("window:hide");
    await fromMain({ type: "result", id: send!.id, ok: true });
    expect(native.commands()).toContain("window:hide");
    expect(typesToMain().at(-1)).toBe("close");
    // The main window follows its result with a sync: the closed window stays hidden.
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    await advance(2000);
    expect(windowShowsAndHides().at(-1)).toBe("window:hide");
  });

  it("a closed window is shown again only when the program reopens it", async () => {
    await mounted();
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await advance(2000);
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    expect(windowShowsAndHides()).toEqual(["window:hide"]);
    const hellos = typesToMain().filter((type) => type === "hello").length;
    await act(async () => {
      native.emit("quicknote://opened", null);
      await settle();
    });
    expect(typesToMain().filter((type) => type === "hello").length).toBe(hellos + 1);
    // Shown by the program itself; a later sync shows and hides nothing.
    await fromMain({ type: "sync", draft: newEmptyNote(), context: ready, language: "en", dark: false, material: true });
    expect(windowShowsAndHides()).toEqual(["window:hide"]);
  });

  it.each<[string, number]>([
    ["before its draft went out", 100],
    ["after its draft went out", 400],
  ])("text typed before the main window's answer stays, %s, and reaches the main window", async (_case, wait) => {
    await mounted();
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "Buy milk" } });
    await advance(wait);
    const fromMainDraft = { ...newEmptyNote(), id: "main-draft" };
    await fromMain({ type: "sync", draft: fromMainDraft, context: ready, language: "en", dark: false, material: true });
    expect(screen.getByRole<HTMLTextAreaElement>("textbox").value).toBe("Buy milk");
    await advance(250);
    const last = toMain().filter((message) => message.type === "draft").at(-1)!.draft as { id: string; body: string };
    expect(last).toMatchObject({ id: "main-draft", body: "Buy milk" });
    // Once the main window has the text, its next sync is taken as it is again.
    await fromMain({ type: "sync", draft: { ...fromMainDraft, body: "Buy milk" }, context: ready, language: "en", dark: false, material: true });
    await fromMain({ type: "sync", draft: { ...newEmptyNote(), id: "next" }, context: ready, language: "en", dark: false, material: true });
    expect(screen.getByRole<HTMLTextAreaElement>("textbox").value).toBe("");
  });

  it("a save that is answered after its time-out settles as saved: no error, and the close saves nothing again", async () => {
    await mounted();
    await fromMain({ type: "sync", draft: { ...newEmptyNote(), body: "Call Ann" }, context: ready, language: "en", dark: false, material: true });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await advance(6000);
    expect(status().textContent).toBe(translate("en", "quick.saveFailed"));
    const save = toMain().find((message) => message.type === "save")!;
    await fromMain({ type: "result", id: save.id, ok: true });
    expect(status().classList.contains("error")).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await advance(0);
    expect((toMain().at(-1)!.draft as { body: string }).body).toBe("");
  });

  it("a late failure leaves the draft as it is", async () => {
    await mounted();
    await fromMain({ type: "sync", draft: { ...newEmptyNote(), body: "Call Ann" }, context: ready, language: "en", dark: false, material: true });
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await advance(6000);
    const save = toMain().find((message) => message.type === "save")!;
    await fromMain({ type: "result", id: save.id, ok: false });
    expect(screen.getByRole<HTMLTextAreaElement>("textbox").value).toBe("Call Ann");
    expect(status().classList.contains("error")).toBe(true);
  });

  it.each<[number, number]>([
    [120, 300],
    [452.2, 453],
    [900, 760],
  ])("content %s px high gives a window %s px high", (content, height) => {
    expect(windowHeight(content)).toBe(height);
  });
});
