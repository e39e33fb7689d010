// The side-by-side dialog of a source text and its translation, line against
// line, with a search that narrows the rows. It only reads the two texts.

import { CircleCheck, Columns2, Search, X } from "lucide-react";
import { useId, useMemo, useState } from "react";
import { useStore } from "zustand";
import { useEscapeKey } from "../../shell/useEscapeKey";
import { buildComparisonRows, filterComparisonRows } from "./rows";
import { ComparisonRows } from "./ComparisonRows";
import { createReaderStore, type ReaderStore } from "./store";

export interface ComparisonReaderProps {
  isOpen: boolean;
  onClose(): void;
  sourceText: string;
  targetText: string;
}

export function ComparisonReader({ isOpen, onClose, sourceText, targetText }: ComparisonReaderProps) {
  const [store] = useState(createReaderStore);
  useEscapeKey(isOpen, onClose);
  if (!isOpen) return null;
  return <ReaderDialog store={store} onClose={onClose} sourceText={sourceText} targetText={targetText} />;
}

function ReaderDialog({
  store,
  onClose,
  sourceText,
  targetText,
}: Omit<ComparisonReaderProps, "isOpen"> & { store: ReaderStore }) {
  const query = useStore(store, (s) => s.query);
  const setQuery = useStore(store, (s) => s.setQuery);
  const titleId = useId();
  // Rebuilt whenever either text changes, so rows follow a translation as it streams.
  const rows = useMemo(() => buildComparisonRows(sourceText, targetText), [sourceText, targetText]);
  const shown = useMemo(() => filterComparisonRows(rows, query), [rows, query]);

  return (
    <div className="modal modal-open" role="dialog" aria-modal="true" aria-labelledby={titleId}>
      <div className="modal-box flex h-[90vh] max-h-[90vh] w-11/12 max-w-[1400px] flex-col gap-0 p-0">
        <header className="flex items-center gap-3 border-b border-base-300 px-5 py-3">
          <Columns2 aria-hidden="true" className="size-5 text-primary" />
          <h3 id={titleId} className="text-lg font-bold whitespace-nowrap">
            对照阅读模式
          </h3>
          <label className="input input-sm mx-auto w-full max-w-md">
            <Search aria-hidden="true" className="size-4 opacity-50" />
            <input
              type="search"
              className="grow"
              placeholder="搜索原文或译文关键词..."
              value={query}
              onChange={(event) => setQuery(event.target.value)}
            />
            {query !== "" && <span className="badge badge-sm badge-primary">{`${shown.length} 匹配`}</span>}
          </label>
          <button type="button" className="btn btn-ghost btn-sm btn-square" aria-label="退出对照阅读" onClick={onClose}>
            <X aria-hidden="true" className="size-5" />
          </button>
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <ComparisonRows rows={shown} />
        </div>
        <footer className="flex items-center justify-between border-t border-base-300 px-5 py-2 text-sm text-base-content/70">
          <div className="flex gap-4">
            <span>{`合计段落: ${rows.length}`}</span>
            {query !== "" && <span>{`筛选结果: ${shown.length}`}</span>}
          </div>
          <span className="flex items-center gap-1">
            <CircleCheck aria-hidden="true" className="size-4 text-success" />
            对照模式已启用
          </span>
        </footer>
      </div>
    </div>
  );
}
