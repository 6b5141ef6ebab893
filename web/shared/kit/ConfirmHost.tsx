import { Button } from "./Button";
import { Dialog } from "./Dialog";
import { kitText } from "./kitTexts";
import { OverlayStore } from "./overlayStore";

const CONFIRM_WIDTH = 440;

/** The confirmation dialog of `confirmDialog`; closing it in any other way answers false. */
export function ConfirmHost() {
  const confirm = OverlayStore((state) => state.confirm);
  if (!confirm) return null;
  return (
    <Dialog
      open
      key={confirm.id}
      title={confirm.title}
      width={CONFIRM_WIDTH}
      onClose={() => confirm.resolve(false)}
      footer={
        <>
          <Button onClick={() => confirm.resolve(false)}>{confirm.cancelLabel ?? kitText("cancel")}</Button>
          <Button variant={confirm.danger ? "danger" : "accent"} data-autofocus onClick={() => confirm.resolve(true)}>
            {confirm.confirmLabel ?? kitText("confirm")}
          </Button>
        </>
      }
    >
      {confirm.message ? <p className="message">{confirm.message}</p> : null}
    </Dialog>
  );
}
