// What the comparison reader shows: rows that pair a source paragraph with
// its own translation, or, when no honest pairing exists, the two texts'
// paragraphs side by side unpaired. Also the rows a search query keeps.

import { trimWhiteSpace } from "../whiteSpace";

export interface ComparisonRow {
  readonly src: string;
  readonly tgt: string;
  /** Why the translation is missing for good (a failed or skipped block); without it an empty `tgt` is still coming. */
  readonly missing?: string;
}

export type Comparison =
  | { readonly paired: true; readonly rows: readonly ComparisonRow[] }
  /** The two sides' paragraphs, each in order, with nothing joining a paragraph to one of the other side. */
  | { readonly paired: false; readonly sources: readonly string[]; readonly targets: readonly string[] };

export const NO_COMPARISON: Comparison = { paired: true, rows: [] };

/** A text's paragraphs: each line, trimmed, that holds anything. */
export function paragraphsOf(text: string): string[] {
  return text
    .split("\n")
    .map(trimWhiteSpace)
    .filter((line) => line !== "");
}

/**
 * Pairs two texts paragraph by paragraph, only where that pairs the right
 * ones: when both have as many paragraphs. A translation still `arriving`
 * that has not outgrown the source is paired provisionally, its later rows
 * waiting; once it is complete, a different count leaves the texts unpaired.
 */
export function pairParagraphs(sourceText: string, targetText: string, arriving = false): Comparison {
  const sources = paragraphsOf(sourceText);
  const targets = paragraphsOf(targetText);
  const pairable = arriving ? targets.length <= sources.length : targets.length === sources.length;
  if (!pairable) return { paired: false, sources, targets };
  return { paired: true, rows: sources.map((src, i) => ({ src, tgt: targets[i] ?? "" })) };
}

const matcher = (query: string) => {
  const wanted = query.toLowerCase();
  return (text: string) => text.toLowerCase().includes(wanted);
};

/** Rows whose source or target contains the query, both lower-cased; the query is not trimmed. */
export function filterComparisonRows(rows: readonly ComparisonRow[], query: string): readonly ComparisonRow[] {
  if (query === "") return rows;
  const matches = matcher(query);
  return rows.filter((row) => matches(row.src) || matches(row.tgt));
}

/** Paragraphs that contain the query, lower-cased as for rows. */
export function filterParagraphs(paragraphs: readonly string[], query: string): readonly string[] {
  if (query === "") return paragraphs;
  return paragraphs.filter(matcher(query));
}

const PAGE_IMAGE = /^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/;

/** A line that is a PNG data address, as a document's page-image block contributes. */
export function isPageImage(line: string): boolean {
  return PAGE_IMAGE.test(line);
}
