import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { Icon } from "../shared/kit/Icon";
import type { KitIconName } from "../shared/kit/icons";
import { SettingsStore } from "../shared/settings/settingsStore";
import type { SupportTicket } from "./supportOutbox";
import { emptyDraft } from "./supportOutbox";
import { receiptFor, supportHarness, ticketFixture } from "./testSupport";

const ticketId = "4d2a91c0-aaaa-4bbb-8ccc-000000000001";
const ticket = (fields: Partial<SupportTicket>) =>
  ticketFixture({ id: ticketId, category: "BUG", message: "Ekran qotdi", nextAttempt: Date.now() + 3600000, ...fields });

const current = vi.hoisted(() => ({ harness: null as unknown as ReturnType<typeof supportHarness> }));
const prepare = vi.hoisted(() => vi.fn<(image: Blob) => Promise<string>>());
const confirm = vi.hoisted(() => vi.fn(async () => true));

vi.mock("./supportService", () => ({
  get supportService() {
    return current.harness.service;
  },
}));
vi.mock("./supportImage", async (original) => ({ ...(await original<object>()), prepareSupportImage: prepare }));
vi.mock("../shared/kit/overlayStore", async (original) => ({ ...(await original<object>()), confirmDialog: confirm }));

import SupportScreen from "./SupportScreen";

function iconPaths(name: KitIconName): string {
  const holder = document.createElement("div");
  holder.innerHTML = renderToStaticMarkup(<Icon name={name} />);
  return holder.querySelector("svg")!.innerHTML;
}

async function open(setup: Parameters<typeof supportHarness>[0] = {}, tickets: SupportTicket[] = []) {
  current.harness = supportHarness({ outbox: JSON.stringify({ schema: 1, draft: emptyDraft(), tickets }), ...setup });
  const onClose = vi.fn(() => void current.harness.service.dismiss());
  await act(() => current.harness.service.reload());
  render(<SupportScreen onClose={onClose} />);
  return { harness: current.harness, onClose };
}

const state = () => current.harness.service.store.getState();
const dialog = () => screen.getByRole("dialog");

const paste = (files: File[]) =>
  act(async () => {
    const event = new Event("paste", { bubbles: true, cancelable: true });
    Object.assign(event, { clipboardData: { files } });
    document.dispatchEvent(event);
    await Promise.resolve();
  });

beforeEach(() => {
  SettingsStore.setState({ language: "en" });
  prepare.mockReset();
  confirm.mockClear();
});

describe("support screen", () => {
  it("cannot be dismissed while the vault is closed, offers Retry and sends nothing", async () => {
    const { harness, onClose } = await open();
    harness.failures.vaultRead = "SECRET_UNAVAILABLE: locked";
    await act(() => harness.service.reload());
    fireEvent.change(screen.getByRole("textbox", { name: "Message" }), { target: { value: "Yordam kerak" } });

    expect(within(dialog()).getByRole("alert").textContent).toContain("protected support storage");
    expect(screen.getByRole("button", { name: "Send" }).hasAttribute("disabled")).toBe(true);
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(onClose).not.toHaveBeenCalled();
    // The close button asks to close; a draft that cannot be stored keeps the screen open.
    act(() => harness.service.store.setState({ isPresented: true }));
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
    expect(state().isPresented).toBe(true);

    harness.failures.vaultRead = undefined;
    fireEvent.click(screen.getByRole("button", { name: "Retry" }));
    await waitFor(() => expect(state().storageBlocked).toBe(false));
    expect(screen.queryByRole("alert")).toBeNull();
    expect(state().draft.message).toBe("Yordam kerak");
  });

  it("queues offline with the Send later button and shows the ticket as queued", async () => {
    await open({ online: false });
    const message = screen.getByRole("textbox", { name: "Message" }) as HTMLTextAreaElement;
    expect(message.maxLength).toBe(2000);
    fireEvent.change(message, { target: { value: "x".repeat(2000) } });
    expect(screen.getByText("2000/2000")).toBeTruthy();
    expect(screen.getByText(/Offline\./)).toBeTruthy();

    const send = screen.getByRole("button", { name: "Send later" });
    expect(send.querySelector("svg")?.innerHTML).toBe(iconPaths("save"));
    fireEvent.keyDown(message, { key: "Enter", ctrlKey: true });
    await waitFor(() => expect(state().tickets).toHaveLength(1));
    expect(await screen.findByText("Queued")).toBeTruthy();
    expect(screen.getByRole("radio", { name: "History" }).getAttribute("aria-checked")).toBe("true");
  });

  it("attaches a pasted image file, leaves pasted text alone, and keeps the image when one fails", async () => {
    await open();
    await paste([]);
    expect(prepare).not.toHaveBeenCalled();

    prepare.mockResolvedValueOnce("A".repeat(4000));
    await paste([new File(["png"], "shot.png", { type: "image/png" })]);
    await waitFor(() => expect(state().draft.image).toBe("A".repeat(4000)));
    expect(screen.getByText("3 KB")).toBeTruthy();
    expect(screen.getByText(/screenshot is sent too/)).toBeTruthy();

    prepare.mockRejectedValueOnce(new Error("too many pixels"));
    await paste([new File(["big"], "big.png", { type: "image/png" })]);
    expect(await screen.findByText(/Could not open the image/)).toBeTruthy();
    expect(state().draft.image).toBe("A".repeat(4000));
  });

  it("cannot be closed while a pasted image is being prepared", async () => {
    const { onClose } = await open();
    let finish: (image: string) => void = () => undefined;
    prepare.mockImplementationOnce(() => new Promise<string>((resolve) => (finish = resolve)));
    await paste([new File(["png"], "shot.png", { type: "image/png" })]);
    const close = () => screen.getByRole("button", { name: "Close" });
    expect(close().hasAttribute("disabled")).toBe(true);
    fireEvent.keyDown(document.body, { key: "Escape" });
    fireEvent.mouseDown(document.querySelector(".h-smoke")!);
    expect(onClose).not.toHaveBeenCalled();

    await act(async () => finish("A".repeat(40)));
    await waitFor(() => expect(close().hasAttribute("disabled")).toBe(false));
    fireEvent.click(close());
    expect(onClose).toHaveBeenCalled();
  });

  it("marks a thread read when it opens and again when a newer reply arrives", async () => {
    const sent = ticket({ delivery: "sent", attempts: 1, receipt: receiptFor("4d2a91c0-aaaa-4bbb-8ccc-000000000001", 2, "NEW"), readVersion: 1 });
    const { harness } = await open({}, [sent]);
    act(() => harness.service.setShowsHistory(true));
    expect(screen.getByRole("radio", { name: "History (1)" })).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: /Bug/ }));
    expect(await screen.findByText("#4D2A91C0")).toBeTruthy();
    await waitFor(() => expect(state().tickets[0].readVersion).toBe(2));

    const reply = {
      ...receiptFor(sent.id, 3, "RESOLVED"),
      events: [{ id: "e1", createdAt: "2026-03-02T09:30:00Z", message: "Tuzatildi", status: "RESOLVED" }],
    };
    harness.replies.push({ body: JSON.stringify([reply]) });
    await act(() => harness.service.refresh());
    expect(await screen.findByText("Tuzatildi")).toBeTruthy();
    await waitFor(() => expect(state().tickets[0].readVersion).toBe(3));
  });

  it.each([
    ["never tried", ticket({}), []],
    ["sent", ticket({ delivery: "sent", attempts: 1, receipt: receiptFor("4d2a91c0-aaaa-4bbb-8ccc-000000000001") }), ["deleting"]],
  ])("deletes a %s ticket after asking", async (_name, stored, after) => {
    const { harness } = await open({ online: false }, [stored]);
    act(() => harness.service.setShowsHistory(true));
    fireEvent.click(screen.getByRole("button", { name: /Bug/ }));
    fireEvent.click(await screen.findByRole("button", { name: "Delete" }));
    await waitFor(() => expect(screen.queryByText("#4D2A91C0")).toBeNull());
    expect(confirm).toHaveBeenCalledWith(expect.objectContaining({ title: "Delete this request?", danger: true }));
    expect(state().tickets.map((entry) => entry.delivery)).toEqual(after);
  });
});
