// The system's light or dark preference as the web engine reports it.

export interface ColorSchemeSource {
  prefersDark(): boolean;
  // Calls back with the new preference on every change; returns the function that stops it.
  watch(onChange: (prefersDark: boolean) => void): () => void;
}

const DARK_QUERY = "(prefers-color-scheme: dark)";

function darkQuery(): MediaQueryList | null {
  if (typeof window === "undefined" || typeof window.matchMedia !== "function") return null;
  return window.matchMedia(DARK_QUERY);
}

export const systemColorScheme: ColorSchemeSource = {
  prefersDark() {
    return darkQuery()?.matches ?? false;
  },
  watch(onChange) {
    const query = darkQuery();
    if (!query) return () => undefined;
    const listener = (event: MediaQueryListEvent) => onChange(event.matches);
    query.addEventListener("change", listener);
    return () => query.removeEventListener("change", listener);
  },
};

export function isDark(appearance: "system" | "light" | "dark", systemPrefersDark: boolean): boolean {
  return appearance === "dark" || (appearance === "system" && systemPrefersDark);
}
