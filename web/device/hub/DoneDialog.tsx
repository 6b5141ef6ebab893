// The hub's dialogs: read-only, closed by their close control or a "Done" button.
import type { ReactNode } from "react";
import { Button } from "../../shared/kit/Button";
import { Dialog } from "../../shared/kit/Dialog";
import { useTranslate } from "../../shared/settings/settingsStore";

export interface DoneDialogProps {
  title: string;
  subtitle?: string;
  width: number;
  onClose(): void;
  children: ReactNode;
}

export function DoneDialog({ title, subtitle, width, onClose, children }: DoneDialogProps) {
  const t = useTranslate();
  return (
    <Dialog
      open
      onClose={onClose}
      title={title}
      subtitle={subtitle}
      width={width}
      closeLabel={t("common.close")}
      footer={
        <Button variant="prominent" onClick={onClose}>
          {t("common.done")}
        </Button>
      }
    >
      {children}
    </Dialog>
  );
}
