// The running headers, footers and page numbers the reader left out of the
// document: a top-bar button, shown only when there are any, and the
// read-only list it opens. Nothing here goes to the translator.

import { PanelTop, X } from "lucide-react";
import { useId } from "react";
import { t, useTranslation } from "../../i18n";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { useDocumentWorkspace } from "./context";

/** The button's and the list's name. */
export const furnitureLabel = () => t("document.furniture.label");

function FurnitureDialog() {
  const furniture = useDocumentWorkspace((s) => s.furniture);
  const setOpen = useDocumentWorkspace((s) => s.setFurnitureOpen);
  const titleId = useId();
  const { t } = useTranslation();
  const close = () => setOpen(false);
  useEscapeKey(true, close);
  const focus = useDialogFocus<HTMLDivElement>(true);
  return (
    <div
      className="modal modal-open"
      role="dialog"
      aria-modal="true"
      aria-labelledby={titleId}
      onClick={(event) => event.target === event.currentTarget && close()}
    >
      <div className="modal-box max-w-2xl" ref={focus.ref} tabIndex={-1} onKeyDown={focus.onKeyDown}>
        <div className="flex items-center justify-between gap-2">
          <h3 id={titleId} className="text-lg font-bold">
            {t("document.furniture.label")}
          </h3>
          <button
            type="button"
            className="btn btn-sm btn-ghost btn-square"
            aria-label={t("common.close")}
            onClick={close}
          >
            <X aria-hidden="true" className="size-4" />
          </button>
        </div>
        <p className="py-2 text-sm text-base-content/75">{t("document.furniture.hint")}</p>
        <table className="table table-sm">
          <thead>
            <tr>
              <th className="w-16">{t("document.furniture.page")}</th>
              <th>{t("document.furniture.content")}</th>
            </tr>
          </thead>
          <tbody>
            {furniture.map((line, i) => (
              <tr key={i} data-page={line.page}>
                <td className="tabular-nums">{line.page}</td>
                <td className="whitespace-pre-wrap break-all">{line.text}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}

/** The button "页眉页脚 N" and, while open, the list. */
export function FurnitureButton() {
  const count = useDocumentWorkspace((s) => s.furniture.length);
  const open = useDocumentWorkspace((s) => s.furnitureOpen);
  const setOpen = useDocumentWorkspace((s) => s.setFurnitureOpen);
  const { t } = useTranslation();
  if (count === 0) return null;
  return (
    <>
      <button
        type="button"
        className="btn btn-sm btn-ghost"
        title={t("document.furniture.show")}
        aria-expanded={open}
        onClick={() => setOpen(true)}
      >
        <PanelTop aria-hidden="true" className="size-4" />
        {t("document.furniture.label")} {count}
      </button>
      {open && <FurnitureDialog />}
    </>
  );
}
