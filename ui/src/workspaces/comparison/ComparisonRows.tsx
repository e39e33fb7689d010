// The comparison reader's body: one line of two cells per shown row, numbered
// among the shown rows, or the empty message; for texts that do not pair, two
// independent columns of paragraphs. A source that is a page picture's data
// address (a document's image block) shows as a small picture.

import type { ReactNode } from "react";
import { Search } from "lucide-react";
import { isPageImage, type ComparisonRow } from "./rows";

function Empty() {
  return (
    <div className="flex h-full flex-col items-center justify-center gap-3 text-base-content/40">
      <Search aria-hidden="true" className="size-16" />
      <p className="text-lg">没有找到相关匹配内容</p>
    </div>
  );
}

/** A source's picture drawn by its owner (a document's page), or null when the source is no such thing. */
export type SourcePicture = (src: string) => ReactNode | null;

function Source({ text, pagePicture }: { text: string; pagePicture?: SourcePicture | undefined }) {
  const picture = pagePicture?.(text) ?? null;
  if (picture !== null) return picture;
  return isPageImage(text) ? (
    <img src={text} alt="Source" className="max-h-40 rounded border border-base-300" />
  ) : (
    <p className="font-serif whitespace-pre-wrap text-base-content/70">{text}</p>
  );
}

function Target({ row }: { row: ComparisonRow }) {
  if (row.tgt !== "") return <p className="whitespace-pre-wrap">{row.tgt}</p>;
  if (row.missing !== undefined) return <p className="text-sm text-base-content/40 italic">{row.missing}</p>;
  return <span className="loading loading-dots loading-sm text-base-content/30" aria-label="等待译文" />;
}

export function ComparisonRows({
  rows,
  pagePicture,
}: {
  rows: readonly ComparisonRow[];
  pagePicture?: SourcePicture | undefined;
}) {
  if (rows.length === 0) return <Empty />;
  return (
    <ol className="divide-y divide-base-300">
      {rows.map((row, index) => (
        <li key={index} className="grid grid-cols-2 gap-6 px-5 py-3 hover:bg-base-200">
          <div>
            <div className="text-xs text-base-content/40">{`原文 #${index + 1}`}</div>
            <Source text={row.src} pagePicture={pagePicture} />
          </div>
          <div>
            <div className="text-xs text-base-content/40">{`结果 #${index + 1}`}</div>
            <Target row={row} />
          </div>
        </li>
      ))}
    </ol>
  );
}

function Column({ side, label, paragraphs }: { side: string; label: string; paragraphs: readonly string[] }) {
  return (
    <section data-side={side} aria-label={label} className="flex flex-col gap-3">
      <div className="text-xs text-base-content/40">{label}</div>
      {paragraphs.map((paragraph, index) =>
        side === "source" ? (
          <Source key={index} text={paragraph} />
        ) : (
          <p key={index} className="whitespace-pre-wrap">
            {paragraph}
          </p>
        ),
      )}
    </section>
  );
}

export function UnpairedColumns({ sources, targets }: { sources: readonly string[]; targets: readonly string[] }) {
  if (sources.length === 0 && targets.length === 0) return <Empty />;
  return (
    <div className="grid grid-cols-2 gap-6 px-5 py-3">
      <Column side="source" label="原文全文" paragraphs={sources} />
      <Column side="target" label="译文全文" paragraphs={targets} />
    </div>
  );
}
