// The operating system's light/dark preference, the one input of the theme
// that does not come from the settings store. The media query follows GTK's
// dark-theme preference, which the host keeps in step with the desktop
// portal's colour-scheme setting (the GTK theme's own preference where the
// portal states none).

const DARK_QUERY = "(prefers-color-scheme: dark)";

function darkQuery(): MediaQueryList | null {
  return typeof window.matchMedia === "function" ? window.matchMedia(DARK_QUERY) : null;
}

/** Whether the system prefers a dark appearance right now; no when it cannot tell. */
export function systemPrefersDark(): boolean {
  return darkQuery()?.matches ?? false;
}

/** Calls `onChange` with the new preference at every change; returns the unsubscribe function. */
export function watchSystemColorScheme(onChange: (prefersDark: boolean) => void): () => void {
  const query = darkQuery();
  if (!query) return () => {};
  const listener = (event: MediaQueryListEvent) => onChange(event.matches);
  query.addEventListener("change", listener);
  return () => query.removeEventListener("change", listener);
}
