// Focus for the page's modal dialogs: on opening, the keyboard focus moves
// into the dialog (its first control, or the dialog box itself); on closing,
// it goes back to where it was, so a keyboard user continues from the button
// that opened the dialog. Tab stays inside the dialog while it is open.

import { useLayoutEffect, useRef, type KeyboardEvent, type RefObject } from "react";

const FOCUSABLE =
  "button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex='-1'])";

function focusableIn(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(FOCUSABLE)];
}

export interface DialogFocus<T extends HTMLElement> {
  /** Goes on the dialog box (give it tabIndex -1, so it can hold the focus itself). */
  ref: RefObject<T | null>;
  /** Goes on the dialog box: keeps Tab and Shift+Tab inside it. */
  onKeyDown(event: KeyboardEvent): void;
}

export function useDialogFocus<T extends HTMLElement>(open: boolean): DialogFocus<T> {
  const ref = useRef<T>(null);
  useLayoutEffect(() => {
    if (!open) return undefined;
    const before = document.activeElement;
    const box = ref.current;
    if (box !== null && !box.contains(document.activeElement)) (focusableIn(box)[0] ?? box).focus();
    return () => {
      // The opener may be gone with what the dialog did (a cleared list): then the focus stays where the page puts it.
      if (before instanceof HTMLElement && before.isConnected) before.focus();
    };
  }, [open]);

  const onKeyDown = (event: KeyboardEvent) => {
    const box = ref.current;
    if (event.key !== "Tab" || box === null) return;
    const controls = focusableIn(box);
    const first = controls[0];
    const last = controls[controls.length - 1];
    if (first === undefined || last === undefined) {
      event.preventDefault();
      return;
    }
    if (event.shiftKey && (document.activeElement === first || document.activeElement === box)) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };
  return { ref, onKeyDown };
}
