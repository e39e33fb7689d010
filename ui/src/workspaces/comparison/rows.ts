// The comparison reader's rows: non-empty trimmed lines of the source and the
// translation, paired by position, and the rows a search query keeps.

import { trimWhiteSpace } from "../whiteSpace";

export interface ComparisonRow {
  readonly src: string;
  readonly tgt: string;
}

function nonEmptyLines(text: string): string[] {
  return text
    .split("\n")
    .map(trimWhiteSpace)
    .filter((line) => line !== "");
}

export function buildComparisonRows(sourceText: string, targetText: string): ComparisonRow[] {
  const sources = nonEmptyLines(sourceText);
  const targets = nonEmptyLines(targetText);
  return Array.from({ length: Math.max(sources.length, targets.length) }, (_, i) => ({
    src: sources[i] ?? "",
    tgt: targets[i] ?? "",
  }));
}

/** Rows whose source or target line contains the query, both lower-cased; the query is not trimmed. */
export function filterComparisonRows(rows: readonly ComparisonRow[], query: string): readonly ComparisonRow[] {
  if (query === "") return rows;
  const wanted = query.toLowerCase();
  return rows.filter((row) => row.src.toLowerCase().includes(wanted) || row.tgt.toLowerCase().includes(wanted));
}

const PAGE_IMAGE = /^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/;

/** A line that is a PNG data address, as a document's page-image block contributes. */
export function isPageImage(line: string): boolean {
  return PAGE_IMAGE.test(line);
}
