// The front end's toasts: the notifier every part asks for a toast, and the router that
// follows the user's clicks on them.
export {
  Notifier,
  createNotifier,
  readActivation,
  TOAST_ACTIVATED_EVENT,
  type HabitId,
  type NotifierDeps,
  type ToastActivation,
  type ToastButton,
} from "./notifier";
export { routeToastActivation, toastRoute, followToastRoute, type ToastRoute, type ToastRouteTargets } from "./router";
