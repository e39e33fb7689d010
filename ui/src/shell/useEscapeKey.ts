// Calls `onEscape` for the Escape key while `active` is set. While any such
// handler is active (a dialog, a menu), Escape is theirs: the workspaces'
// "Escape stops a translation" gives way to them.

import { useEffect, useRef } from "react";

let activeHandlers = 0;

/** Whether a dialog or menu currently takes the Escape key. */
export function escapeIsTaken(): boolean {
  return activeHandlers > 0;
}

export function useEscapeKey(active: boolean, onEscape: () => void): void {
  const latest = useRef(onEscape);
  latest.current = onEscape;
  useEffect(() => {
    if (!active) return undefined;
    activeHandlers += 1;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => {
      activeHandlers -= 1;
      document.removeEventListener("keydown", onKeyDown);
    };
  }, [active]);
}

/**
 * Escape stops what `running` says is going on, unless a dialog or menu takes
 * it. The count is read when the key comes, before any dialog it closes goes,
 * and a handler that ran first has marked the event as taken.
 */
export function useEscapeToStop(running: boolean, stop: () => void): void {
  const latest = useRef(stop);
  latest.current = stop;
  useEffect(() => {
    if (!running) return undefined;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || event.isComposing || escapeIsTaken()) return;
      event.preventDefault();
      latest.current();
    };
    document.addEventListener("keydown", onKeyDown);
    return () => document.removeEventListener("keydown", onKeyDown);
  }, [running]);
}
