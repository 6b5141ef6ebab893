import { ConfirmHost } from "./ConfirmHost";
import { FlyoutMenu } from "./FlyoutMenu";
import { OverlayStore } from "./overlayStore";
import { TooltipHost } from "./TooltipHost";

/** The shared menu, confirmation and tooltips of a window; its root renders it once. */
export function OverlayHost() {
  const menu = OverlayStore((state) => state.menu);
  return (
    <>
      {menu ? <FlyoutMenu key={menu.id} menu={menu} /> : null}
      <ConfirmHost />
      <TooltipHost />
    </>
  );
}
