// The comparison reader's body: one line of two cells per shown row, numbered
// among the shown rows, or the empty message. A source line that is a page
// picture's data address (a document's image block) shows as a small picture.

import { Search } from "lucide-react";
import { isPageImage, type ComparisonRow } from "./rows";

export function ComparisonRows({ rows }: { rows: readonly ComparisonRow[] }) {
  if (rows.length === 0) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-3 text-base-content/40">
        <Search aria-hidden="true" className="size-16" />
        <p className="text-lg">没有找到相关匹配内容</p>
      </div>
    );
  }
  return (
    <ol className="divide-y divide-base-300">
      {rows.map((row, index) => (
        <li key={index} className="grid grid-cols-2 gap-6 px-5 py-3 hover:bg-base-200">
          <div>
            <div className="text-xs text-base-content/40">{`原文 #${index + 1}`}</div>
            {isPageImage(row.src) ? (
              <img src={row.src} alt="Source" className="max-h-40 rounded border border-base-300" />
            ) : (
              <p className="font-serif whitespace-pre-wrap text-base-content/70">{row.src}</p>
            )}
          </div>
          <div>
            <div className="text-xs text-base-content/40">{`结果 #${index + 1}`}</div>
            {row.tgt === "" ? (
              <span className="loading loading-dots loading-sm text-base-content/30" aria-label="等待译文" />
            ) : (
              <p className="whitespace-pre-wrap">{row.tgt}</p>
            )}
          </div>
        </li>
      ))}
    </ol>
  );
}
