// The running headers, footers and page numbers the reader left out of the
// document: a top-bar button, shown only when there are any, and the
// read-only list it opens. Nothing here goes to the translator.

import { PanelTop, X } from "lucide-react";
import { useId } from "react";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { useDocumentWorkspace } from "./context";

export const FURNITURE_LABEL = "页眉页脚";
export const FURNITURE_HINT = "这些页眉、页脚和页码已从正文中去除，不会翻译，也不会导出。";

function FurnitureDialog() {
  const furniture = useDocumentWorkspace((s) => s.furniture);
  const setOpen = useDocumentWorkspace((s) => s.setFurnitureOpen);
  const titleId = useId();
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
            {FURNITURE_LABEL}
          </h3>
          <button type="button" className="btn btn-sm btn-ghost btn-square" aria-label="关闭" onClick={close}>
            <X aria-hidden="true" className="size-4" />
          </button>
        </div>
        <p className="py-2 text-sm text-base-content/75">{FURNITURE_HINT}</p>
        <table className="table table-sm">
          <thead>
            <tr>
              <th className="w-16">页码</th>
              <th>内容</th>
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
  if (count === 0) return null;
  return (
    <>
      <button
        type="button"
        className="btn btn-sm btn-ghost"
        title="查看从正文中去除的页眉、页脚和页码"
        aria-expanded={open}
        onClick={() => setOpen(true)}
      >
        <PanelTop aria-hidden="true" className="size-4" />
        {FURNITURE_LABEL} {count}
      </button>
      {open && <FurnitureDialog />}
    </>
  );
}
