// The comparison reader's body: one line of two cells per shown row, numbered
// among the shown rows, or the empty message; for texts that do not pair, two
// independent columns of paragraphs. A source that is a page picture's data
// address (a document's image block) shows as a small picture. Each body
// scrolls by itself; a long list of rows mounts only those near the viewport.

import { Search } from "lucide-react";
import { useCallback, useRef, type ReactNode } from "react";
import { useTranslation } from "../../i18n";
import { PictureImage } from "../PictureImage";
import { useVirtualList } from "../virtualList/useVirtualList";
import { isPageImage, type ComparisonRow } from "./rows";

function Empty() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-1 flex-col items-center justify-center gap-3 text-base-content/75">
      <Search aria-hidden="true" className="size-16" />
      <p className="text-lg">{t("comparison.noMatches")}</p>
    </div>
  );
}

/** A source's picture drawn by its owner (a document's page), or null when the source is no such thing. */
export type SourcePicture = (src: string) => ReactNode | null;

function Source({ text, pagePicture }: { text: string; pagePicture?: SourcePicture | undefined }) {
  const { t } = useTranslation();
  const picture = pagePicture?.(text) ?? null;
  if (picture !== null) return picture;
  return isPageImage(text) ? (
    <PictureImage src={text} alt={t("comparison.sourcePicture")} className="max-h-40 rounded border border-base-300" />
  ) : (
    <p className="font-serif whitespace-pre-wrap text-base-content/75">{text}</p>
  );
}

function Target({ row }: { row: ComparisonRow }) {
  const { t } = useTranslation();
  if (row.tgt !== "") return <p className="whitespace-pre-wrap">{row.tgt}</p>;
  if (row.missing !== undefined) return <p className="text-sm text-base-content/75 italic">{row.missing}</p>;
  return (
    <span
      role="img"
      className="loading loading-dots loading-sm text-base-content/75"
      aria-label={t("comparison.waiting")}
    />
  );
}

/** Lists of at most this many rows have them all mounted. */
const MOUNT_ALL_UP_TO = 60;

function Row({
  row,
  index,
  pagePicture,
}: {
  row: ComparisonRow;
  index: number;
  pagePicture: SourcePicture | undefined;
}) {
  const { t } = useTranslation();
  return (
    <>
      <div>
        <div className="text-xs text-base-content/75">{t("comparison.sourceNumber", { n: index + 1 })}</div>
        <Source text={row.src} pagePicture={pagePicture} />
      </div>
      <div>
        <div className="text-xs text-base-content/75">{t("comparison.targetNumber", { n: index + 1 })}</div>
        <Target row={row} />
      </div>
    </>
  );
}

interface RowsProps {
  rows: readonly ComparisonRow[];
  pagePicture?: SourcePicture | undefined;
}

export function ComparisonRows({ rows, pagePicture }: RowsProps) {
  return rows.length === 0 ? <Empty /> : <RowList rows={rows} pagePicture={pagePicture} />;
}

function RowList({ rows, pagePicture }: RowsProps) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const keyOf = useCallback((index: number) => String(index), []);
  const shown = useVirtualList<HTMLOListElement>({
    count: rows.length,
    keyOf,
    scroller,
    gap: 0,
    mountAllUpTo: MOUNT_ALL_UP_TO,
  });
  return (
    <div
      ref={scroller}
      role="region"
      aria-label={t("a11y.comparisonRows")}
      tabIndex={0}
      className="relative min-h-0 flex-1 overflow-y-auto"
    >
      <ol
        ref={shown.content}
        className="flow-root divide-y divide-base-300"
        style={{ paddingBottom: shown.spaceAfter }}
        {...shown.focusProps}
      >
        {shown.items.map(({ index, key, spaceBefore }) => {
          const row = rows[index];
          return (
            row && (
              <li
                key={key}
                ref={shown.measure}
                {...{ [shown.keyAttribute]: key }}
                style={{ marginTop: spaceBefore }}
                className="grid grid-cols-2 gap-6 px-5 py-3 hover:bg-base-200"
              >
                <Row row={row} index={index} pagePicture={pagePicture} />
              </li>
            )
          );
        })}
      </ol>
    </div>
  );
}

function Column({ side, label, paragraphs }: { side: string; label: string; paragraphs: readonly string[] }) {
  return (
    <section data-side={side} aria-label={label} className="flex flex-col gap-3">
      <div className="text-xs text-base-content/75">{label}</div>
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
  const { t } = useTranslation();
  if (sources.length === 0 && targets.length === 0) return <Empty />;
  return (
    <div role="region" aria-label={t("a11y.comparisonRows")} tabIndex={0} className="min-h-0 flex-1 overflow-y-auto">
      <div className="grid grid-cols-2 gap-6 px-5 py-3">
        <Column side="source" label={t("comparison.sourceAll")} paragraphs={sources} />
        <Column side="target" label={t("comparison.targetAll")} paragraphs={targets} />
      </div>
    </div>
  );
}
