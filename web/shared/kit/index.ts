// The UI kit: the store primitive, the shared overlays and the components
// every page of both windows is built from.
export { createStore, shallowEqual } from "./store";
export type { Store, StoreApi, SetState, StateUpdate, StoreListener, StoreInitializer, EqualityFn } from "./store";

export {
  OverlayStore,
  openMenu,
  closeMenu,
  toggleMenu,
  isMenuOpen,
  confirmDialog,
} from "./overlayStore";
export type { MenuItem, MenuAction, MenuHeader, OpenMenu, ConfirmOptions, OpenConfirm, OverlayState } from "./overlayStore";

export { KIT_ICONS, isKitIconName } from "./icons";
export type { KitIconName } from "./icons";
export { setKitTextLookup } from "./kitTexts";
export type { KitTextKey, KitTextLookup } from "./kitTexts";

export { placeNextTo, useAnchoredPosition, WINDOW_MARGIN } from "./placement";
export type { Anchor, Align, Point, Box, Placement } from "./placement";
export { useDismiss } from "./dismiss";
export { usePageWidthClasses, PAGE_WIDTH_STEPS } from "./pageWidth";

export { Icon } from "./Icon";
export type { IconProps } from "./Icon";
export { Button, IconButton } from "./Button";
export type { ButtonProps, ButtonVariant, ButtonSize, IconButtonProps } from "./Button";
export { SegmentedControl } from "./SegmentedControl";
export type { SegmentedControlProps } from "./SegmentedControl";
export { Toggle } from "./Toggle";
export type { ToggleProps } from "./Toggle";
export { Stepper } from "./Stepper";
export type { StepperProps } from "./Stepper";
export { TextField, TextArea } from "./TextField";
export type { TextFieldProps, TextAreaProps } from "./TextField";
export { Spinner } from "./Spinner";
export { ProgressBar } from "./ProgressBar";
export { Notice } from "./Notice";
export type { NoticeTone } from "./Notice";
export { Disclosure } from "./Disclosure";
export { EmptyState } from "./EmptyState";
export { Divider } from "./Divider";
export { Select } from "./Select";
export type { SelectOption, SelectProps } from "./Select";
export { Popover } from "./Popover";
export type { PopoverProps } from "./Popover";
export { Dialog } from "./Dialog";
export type { DialogProps } from "./Dialog";
export { FlyoutMenu } from "./FlyoutMenu";
export { TooltipHost, placeTooltip } from "./TooltipHost";
export { OverlayHost } from "./OverlayHost";
