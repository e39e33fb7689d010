// The modal confirmation dialog of the shell and the settings pages. It never
// hides itself: its owner clears `isOpen` in the handlers.

import { Info, TriangleAlert } from "lucide-react";
import { useId, type MouseEvent, type ReactNode } from "react";
import { useDialogFocus } from "./useDialogFocus";
import { useEscapeKey } from "./useEscapeKey";
import { useTranslation } from "../i18n";

export interface ConfirmDialogProps {
  isOpen: boolean;
  title: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  /** Marks a destructive or final action. */
  isDanger?: boolean;
  onConfirm(): void;
  onCancel(): void;
  /** The user dismissed the dialog: Escape, or a click on the dimmed area. */
  onClose(): void;
  /** Shown between the message and the buttons (a "remember" checkbox). */
  children?: ReactNode;
}

export function ConfirmDialog({
  isOpen,
  title,
  message,
  confirmText,
  cancelText,
  isDanger = false,
  onConfirm,
  onCancel,
  onClose,
  children,
}: ConfirmDialogProps) {
  const titleId = useId();
  const { t } = useTranslation();
  useEscapeKey(isOpen, onClose);
  const focus = useDialogFocus<HTMLDivElement>(isOpen);
  if (!isOpen) return null;

  const onBackdrop = (event: MouseEvent<HTMLDivElement>) => {
    if (event.target === event.currentTarget) onClose();
  };
  const Icon = isDanger ? TriangleAlert : Info;

  return (
    <div
      className="modal modal-open modal-bottom sm:modal-middle"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      onClick={onBackdrop}
    >
      <div className="modal-box" ref={focus.ref} tabIndex={-1} onKeyDown={focus.onKeyDown}>
        <h3 id={titleId} className="flex items-center gap-2 text-lg font-bold">
          <Icon aria-hidden="true" className={`size-5 shrink-0 ${isDanger ? "text-error" : "text-info"}`} />
          {title}
        </h3>
        <p className="py-4">{message}</p>
        {children}
        <div className="modal-action">
          <button type="button" className="btn" onClick={onCancel}>
            {cancelText ?? t("common.cancel")}
          </button>
          <button type="button" className={`btn ${isDanger ? "btn-error" : "btn-primary"}`} onClick={onConfirm}>
            {confirmText ?? t("common.confirm")}
          </button>
        </div>
      </div>
    </div>
  );
}
