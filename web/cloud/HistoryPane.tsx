// The tickets sent to support, newest first, and the thread of one with the team's replies.
import { useEffect, useState } from "react";
import { Button, IconButton } from "../shared/kit/Button";
import { Icon } from "../shared/kit/Icon";
import { confirmDialog } from "../shared/kit/overlayStore";
import { cx } from "../shared/kit/classNames";
import { SettingsStore, useTranslate } from "../shared/settings/settingsStore";
import { formatDate, formatTime } from "../shared/texts/dateFormat";
import type { Language } from "../shared/texts/language";
import { statusIcon, ticketStatus, type TicketStatus } from "./supportFormat";
import type { SupportTicket } from "./supportOutbox";
import { supportService } from "./supportService";

function day(time: number, language: Language): string {
  return formatDate(time, language, { day: "numeric", month: "short", year: "numeric" });
}

function moment(time: number, language: Language): string {
  return `${day(time, language)}, ${formatTime(time, language)}`;
}

function StatusBadge({ status }: { status: TicketStatus }) {
  const t = useTranslate();
  const { icon, tone } = statusIcon(status);
  return (
    <span className={cx("support-status", tone)}>
      <Icon name={icon} size={14} />
      <span>{t(`support.${status}`)}</span>
    </span>
  );
}

function isUnread(ticket: SupportTicket): boolean {
  return ticket.receipt !== null && ticket.receipt.version > ticket.readVersion;
}

function TicketRow({ ticket, onOpen }: { ticket: SupportTicket; onOpen(): void }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const activeID = supportService.store((state) => state.activeID);
  return (
    <button type="button" className="support-row" onClick={onOpen}>
      <span className="support-row-top">
        <strong>{t(`support.${ticket.category}`)}</strong>
        {isUnread(ticket) ? <span className="support-dot" role="img" aria-label={t("support.newReply")} /> : null}
        <span className="support-date">{day(ticket.createdAt, language)}</span>
      </span>
      <span className="support-excerpt">{ticket.message || t("support.image")}</span>
      <StatusBadge status={ticketStatus(ticket, activeID)} />
    </button>
  );
}

function Thread({ ticket, onBack }: { ticket: SupportTicket; onBack(): void }) {
  const t = useTranslate();
  const language = SettingsStore((state) => state.language);
  const activeID = supportService.store((state) => state.activeID);
  const online = supportService.store((state) => state.networkAvailable);
  const active = ticket.id === activeID;
  const version = ticket.receipt?.version ?? 0;
  const events = ticket.receipt?.events ?? [];

  useEffect(() => supportService.markRead(ticket.id), [ticket.id, version]);

  const remove = async () => {
    const confirmed = await confirmDialog({
      title: t("support.deletePrompt"),
      message: t("support.deleteInfo"),
      confirmLabel: t("support.delete"),
      cancelLabel: t("support.cancel"),
      danger: true,
    });
    if (!confirmed) return;
    await supportService.remove(ticket.id);
    onBack();
  };

  return (
    <div className="support-thread">
      <div className="support-thread-head">
        <IconButton icon="back" small label={t("support.back")} onClick={onBack} />
        <strong>#{ticket.id.slice(0, 8).toUpperCase()}</strong>
        <StatusBadge status={ticketStatus(ticket, activeID)} />
        <span className="support-spacer" />
        <IconButton icon="trash" small label={t("support.delete")} disabled={active} onClick={() => void remove()} />
      </div>
      <div className="support-messages">
        <article className="support-message-card own">
          <header>
            <strong>{t("support.you")}</strong>
            <span>{moment(ticket.createdAt, language)}</span>
          </header>
          {ticket.message ? <p>{ticket.message}</p> : null}
          {ticket.hasImage ? (
            <p className="support-image-marker">
              <Icon name="image" size={14} />
              <span>{t("support.image")}</span>
            </p>
          ) : null}
        </article>
        {events.map((event) => {
          const time = Date.parse(event.createdAt);
          return (
            <article key={event.id} className="support-message-card team">
              <header>
                <strong>{t("support.team")}</strong>
                <span>{Number.isFinite(time) ? moment(time, language) : ""}</span>
              </header>
              <p>{event.message}</p>
              {event.status ? <span className="support-event-status">{t(`support.${event.status}`)}</span> : null}
            </article>
          );
        })}
        {events.length === 0 ? <p className="support-hint">{t("support.replyHint")}</p> : null}
        {ticket.delivery === "failed" ? <p className="support-rejected">{t("support.rejected")}</p> : null}
        {ticket.delivery !== "sent" && ticket.failureCode ? (
          <p className="support-reason">
            {t("support.reason")}: {ticket.failureCode}
          </p>
        ) : null}
        {ticket.delivery === "failed" || ticket.delivery === "queued" ? (
          <Button size="compact" icon="refresh" disabled={active || !online} onClick={() => void supportService.retry(ticket.id)}>
            {t("support.retry")}
          </Button>
        ) : null}
      </div>
    </div>
  );
}

export function HistoryPane() {
  const t = useTranslate();
  const { store } = supportService;
  const tickets = store((state) => state.tickets);
  const refreshing = store((state) => state.isRefreshing);
  const online = store((state) => state.networkAvailable);
  const [openID, setOpenID] = useState<string | null>(null);
  const open = tickets.find((ticket) => ticket.id === openID) ?? null;

  if (open) return <Thread ticket={open} onBack={() => setOpenID(null)} />;

  if (tickets.length === 0) {
    return (
      <div className="support-pane support-empty">
        <Icon name="tray" size={28} />
        <p>{t("support.empty")}</p>
      </div>
    );
  }

  return (
    <div className="support-pane support-history">
      <div className="support-history-bar">
        <Button size="compact" variant="ghost" icon="refresh" disabled={refreshing || !online} onClick={() => void supportService.refresh()}>
          {t("support.refresh")}
        </Button>
      </div>
      <div className="support-list">
        {tickets.map((ticket) => (
          <TicketRow
            key={ticket.id}
            ticket={ticket}
            onOpen={() => {
              setOpenID(ticket.id);
              supportService.markRead(ticket.id);
            }}
          />
        ))}
      </div>
    </div>
  );
}
