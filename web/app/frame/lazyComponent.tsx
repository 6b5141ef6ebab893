// Turns a registry entry into a component that loads once, and keeps a page that failed to
// load from taking the whole window down.
import { Component, lazy, type ComponentType, type ErrorInfo, type ReactNode } from "react";
import { errorText } from "../../core/bridge";
import { logDiagnostic } from "../../core/diagnostics";
import type { ComponentLoader } from "../../shared/feature/screens";
import { loadAllIcons } from "../../shared/kit/iconSet";

const loaded = new WeakMap<ComponentLoader<never>, ComponentType<never>>();

// Loads a component before its first render, so that it draws at once instead of through
// its suspense fallback. A loader that fails is left to the lazy path and its boundary.
// Resolves to the component when this call loaded it, or null when it was loaded or asked
// for before (the screen may be shown already) or failed to load.
export async function preloadComponent<P extends object>(loader: ComponentLoader<P>): Promise<ComponentType<P> | null> {
  if (loaded.has(loader as ComponentLoader<never>)) return null;
  try {
    const module = await loader();
    // shown meanwhile: lazyComponent got there first
    if (loaded.has(loader as ComponentLoader<never>)) return null;
    loaded.set(loader as ComponentLoader<never>, module.default as ComponentType<never>);
    return module.default;
  } catch {
    // rendered through lazy(), whose boundary shows and logs the failure
    return null;
  }
}

// `withIcons`: the component is shown as soon as it loads (a page, an opened dialog), so the
// kit's icon table comes with it; a host that is always mounted and draws nothing until
// asked leaves the table to the page's idle loading.
export function lazyComponent<P extends object>(loader: ComponentLoader<P>, withIcons = false): ComponentType<P> {
  let component = loaded.get(loader as ComponentLoader<never>) as ComponentType<P> | undefined;
  if (!component) {
    // Reached before the page's idle loading got to it: the icon table comes with the screen,
    // so that it does not draw its icons a moment after itself.
    const load = withIcons
      ? () => Promise.all([loader(), loadAllIcons().catch(() => undefined)]).then(([module]) => module)
      : loader;
    component = lazy(load) as unknown as ComponentType<P>;
    loaded.set(loader as ComponentLoader<never>, component as ComponentType<never>);
  }
  return component;
}

interface BoundaryProps {
  // What the failure is logged as.
  name: string;
  fallback: ReactNode;
  children?: ReactNode;
}

export class LoadBoundary extends Component<BoundaryProps, { failed: boolean }> {
  override state = { failed: false };

  static getDerivedStateFromError(): { failed: boolean } {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error(`Qorvex could not show ${this.props.name}`, error, info.componentStack);
    logDiagnostic("frame.render-failed", { name: this.props.name, error: errorText(error) });
  }

  override render(): ReactNode {
    return this.state.failed ? this.props.fallback : this.props.children;
  }
}
