// The side-by-side dialog of a source and its translation, paragraph against
// paragraph where the two pair, with a search that narrows what is shown. It
// only reads what it is given.

import { CircleCheck, Columns2, Search, X } from "lucide-react";
import { useId, useMemo, useState } from "react";
import { useStore } from "zustand";
import { t, useTranslation } from "../../i18n";
import { useDialogFocus } from "../../shell/useDialogFocus";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { filterComparisonRows, filterParagraphs, type Comparison } from "./rows";
import { ComparisonRows, UnpairedColumns, type SourcePicture } from "./ComparisonRows";
import { createReaderStore, type ReaderStore } from "./store";

export interface ComparisonReaderProps {
  isOpen: boolean;
  onClose(): void;
  comparison: Comparison;
  /** Shows a source that is a document's page reference; without it, or when it gives null, the source shows as it is. */
  pagePicture?: SourcePicture | undefined;
}

export function ComparisonReader({ isOpen, onClose, comparison, pagePicture }: ComparisonReaderProps) {
  const [store] = useState(createReaderStore);
  useEscapeKey(isOpen, onClose);
  if (!isOpen) return null;
  return <ReaderDialog store={store} onClose={onClose} comparison={comparison} pagePicture={pagePicture} />;
}

/** What the search keeps, its count, and the footer's total. */
/** `language`: the interface language, so the total is worded anew when it changes. */
function useShown(comparison: Comparison, query: string, pagePicture: SourcePicture | undefined, language: string) {
  return useMemo(() => {
    if (comparison.paired) {
      const rows = filterComparisonRows(comparison.rows, query);
      return {
        body: <ComparisonRows rows={rows} pagePicture={pagePicture} />,
        count: rows.length,
        total: `${comparison.rows.length}`,
      };
    }
    const sources = filterParagraphs(comparison.sources, query);
    const targets = filterParagraphs(comparison.targets, query);
    return {
      body: <UnpairedColumns sources={sources} targets={targets} />,
      count: sources.length + targets.length,
      total: t("comparison.unpairedTotal", { sources: comparison.sources.length, targets: comparison.targets.length }),
    };
  }, [comparison, query, pagePicture, language]);
}

function ReaderDialog({
  store,
  onClose,
  comparison,
  pagePicture,
}: Omit<ComparisonReaderProps, "isOpen"> & { store: ReaderStore }) {
  const query = useStore(store, (s) => s.query);
  const setQuery = useStore(store, (s) => s.setQuery);
  const titleId = useId();
  const { t, i18n } = useTranslation();
  const shown = useShown(comparison, query, pagePicture, i18n.language);
  const focus = useDialogFocus<HTMLDivElement>(true);

  return (
    <div className="modal modal-open" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <div
        className="modal-box flex h-[90vh] max-h-[90vh] w-11/12 max-w-[1400px] flex-col gap-0 p-0"
        ref={focus.ref}
        tabIndex={-1}
        onKeyDown={focus.onKeyDown}
      >
        <header className="flex items-center gap-3 border-b border-base-300 px-5 py-3">
          <Columns2 aria-hidden="true" className="size-5 text-primary" />
          <h3 id={titleId} className="text-lg font-bold whitespace-nowrap">
            {t("comparison.title")}
          </h3>
          <label className="input input-sm mx-auto w-full max-w-md">
            <Search aria-hidden="true" className="size-4 opacity-50" />
            <input
              type="search"
              className="grow"
              placeholder={t("comparison.searchPlaceholder")}
              value={query}
              onChange={(event) => setQuery(event.target.value)}
            />
            {query !== "" && (
              <span className="badge badge-sm badge-primary">{t("comparison.matches", { count: shown.count })}</span>
            )}
          </label>
          <button
            type="button"
            className="btn btn-ghost btn-sm btn-square"
            aria-label={t("comparison.exit")}
            onClick={onClose}
          >
            <X aria-hidden="true" className="size-5" />
          </button>
        </header>
        {!comparison.paired && (
          <p role="note" className="border-b border-base-300 bg-warning/10 px-5 py-2 text-sm">
            {unpairedNotice(comparison.sources.length, comparison.targets.length)}
          </p>
        )}
        <div className="flex min-h-0 flex-1 flex-col">{shown.body}</div>
        <footer className="flex items-center justify-between border-t border-base-300 px-5 py-2 text-sm text-base-content/75">
          <div className="flex gap-4">
            <span>{t("comparison.total", { total: shown.total })}</span>
            {query !== "" && <span>{t("comparison.filtered", { count: shown.count })}</span>}
          </div>
          <span className="flex items-center gap-1">
            <CircleCheck aria-hidden="true" className="size-4 text-success" />
            {t("comparison.on")}
          </span>
        </footer>
      </div>
    </div>
  );
}

export function unpairedNotice(sources: number, targets: number): string {
  return t("comparison.unpaired", { sources, targets });
}
