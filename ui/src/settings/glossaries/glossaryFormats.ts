// The glossary file formats: JSON and CSV text written on export, and the term
// list read back on import. No I/O here; the page reads and writes the files.
//
// CSV import reads a quoted field the way CSV defines it (a doubled quote is
// one quote; commas and line feeds inside the quotes stay in the field, and
// the quoted text is kept exactly), so every exported glossary comes back
// whole. Unquoted fields lose their stray quote characters and are trimmed.
//
// A spreadsheet runs a cell that starts with = + - @, a tab or a carriage
// return as a formula, so such a cell is exported behind a "'", which
// spreadsheets take as "text" and do not show. So that every text comes back
// exactly, the rule covers the texts that already start with "'":
//   - export writes one more "'" before a text made of any number of "'"
//     (none included) followed by one of those six characters;
//   - import removes one "'" from a cell made of at least one "'" followed by
//     one of them.
// A text "=x" is written "'=x", "'=x" is written "''=x", and each is read back
// as it was; any other text ("'x", "a=b") is written and read unchanged.

import type { GlossaryTerm } from "../../state/glossaries/initialState";
import { trimWhiteSpace } from "../../workspaces/whiteSpace";

export type GlossaryFileForm = "json" | "csv";

export const CSV_HEADER = "Source,Target";
const BOM = "\uFEFF";

/** Two-space JSON, non-ASCII characters as they are, no final line feed. */
export function glossaryToJson(terms: readonly GlossaryTerm[]): string {
  return JSON.stringify(terms, null, 2);
}

const FORMULA_AFTER_APOSTROPHES = /^'*[=+\-@\t\r]/u;
const GUARDED_FORMULA = /^'+[=+\-@\t\r]/u;

/** The cell written for a text: behind one more "'" where a spreadsheet would run it as a formula (rule above). */
function guardFormula(text: string): string {
  return FORMULA_AFTER_APOSTROPHES.test(text) ? `'${text}` : text;
}

/** The text of a cell read back: `unguardFormula(guardFormula(t)) === t` for every text t. */
function unguardFormula(cell: string): string {
  return GUARDED_FORMULA.test(cell) ? cell.slice(1) : cell;
}

const quoted = (text: string) => `"${guardFormula(text).replaceAll('"', '""')}"`;

/** Byte-order mark, header line, one line per term with both fields quoted and guarded; no final line feed. */
export function glossaryToCsv(terms: readonly GlossaryTerm[]): string {
  return `${BOM}${CSV_HEADER}\n${terms.map((t) => `${quoted(t.src)},${quoted(t.tgt)}`).join("\n")}`;
}

export function glossaryFileText(form: GlossaryFileForm, terms: readonly GlossaryTerm[]): string {
  return form === "json" ? glossaryToJson(terms) : glossaryToCsv(terms);
}

/** A file's bytes as text: UTF-16 when a UTF-16 byte-order mark starts it, UTF-8 otherwise; the mark is dropped. */
export function decodeGlossaryFile(bytes: Uint8Array): string {
  const encoding =
    bytes[0] === 0xff && bytes[1] === 0xfe ? "utf-16le" : bytes[0] === 0xfe && bytes[1] === 0xff ? "utf-16be" : "utf-8";
  // The decoder skips a leading byte-order mark of its own encoding.
  return new TextDecoder(encoding).decode(bytes);
}

interface CsvField {
  text: string;
  quoted: boolean;
}

/**
 * Splits CSV text into records of fields. A record ends at a line feed outside
 * quotes. A field that starts (after white space) with a double quote is read
 * up to its closing quote, "" standing for one quote; whatever follows the
 * closing quote up to the next comma is kept after it.
 */
function csvRecords(text: string): CsvField[][] {
  const records: CsvField[][] = [];
  let record: CsvField[] = [];
  let i = 0;
  for (;;) {
    // One field, starting at i.
    let start = i;
    while (
      start < text.length &&
      text[start] !== "," &&
      text[start] !== "\n" &&
      /[\s\u0085]/u.test(text[start] ?? "")
    ) {
      start += 1;
    }
    let field: CsvField;
    if (text[start] === '"') {
      let content = "";
      let j = start + 1;
      for (;;) {
        const close = text.indexOf('"', j);
        if (close === -1) {
          content += text.slice(j);
          j = text.length;
          break;
        }
        content += text.slice(j, close);
        if (text[close + 1] === '"') {
          content += '"';
          j = close + 2;
        } else {
          j = close + 1;
          break;
        }
      }
      let end = j;
      while (end < text.length && text[end] !== "," && text[end] !== "\n") end += 1;
      const rest = text.slice(j, end);
      field = { text: isBlankText(rest) ? content : content + rest, quoted: true };
      i = end;
    } else {
      let end = i;
      while (end < text.length && text[end] !== "," && text[end] !== "\n") end += 1;
      field = { text: text.slice(i, end), quoted: false };
      i = end;
    }
    record.push(field);
    if (i >= text.length) {
      records.push(record);
      return records;
    }
    if (text[i] === "\n") {
      records.push(record);
      record = [];
    }
    i += 1;
  }
}

const isBlankText = (text: string) => trimWhiteSpace(text) === "";

function fieldValue(field: CsvField): string {
  return unguardFormula(field.quoted ? field.text : trimWhiteSpace(field.text.replaceAll('"', "")));
}

/**
 * The terms of a CSV glossary: the first record (the header) is dropped
 * whatever it holds; every further record with at least two fields gives one
 * term (source, target), further fields ignored; other records are skipped.
 */
export function parseGlossaryCsv(text: string): GlossaryTerm[] {
  const terms: GlossaryTerm[] = [];
  for (const [src, tgt] of csvRecords(text).slice(1)) {
    if (src === undefined || tgt === undefined) continue;
    terms.push({ src: fieldValue(src), tgt: fieldValue(tgt) });
  }
  return terms;
}

export class GlossaryParseError extends Error {}

const isTerm = (value: unknown): value is GlossaryTerm =>
  typeof value === "object" &&
  value !== null &&
  !Array.isArray(value) &&
  typeof (value as GlossaryTerm).src === "string" &&
  typeof (value as GlossaryTerm).tgt === "string";

/** The terms of a JSON glossary: an array of objects with text `src` and `tgt` (further members kept). */
export function parseGlossaryJson(text: string): GlossaryTerm[] {
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch (error) {
    throw new GlossaryParseError(`not JSON: ${String(error)}`);
  }
  if (!Array.isArray(value)) throw new GlossaryParseError("not an array of terms");
  const bad = value.findIndex((term) => !isTerm(term));
  if (bad !== -1) throw new GlossaryParseError(`term ${bad} has no text src and tgt`);
  return value as GlossaryTerm[];
}

/** JSON for a name ending in ".json" (letter case as written), CSV for any other. */
export function parseGlossaryFile(fileName: string, text: string): GlossaryTerm[] {
  return fileName.endsWith(".json") ? parseGlossaryJson(text) : parseGlossaryCsv(text);
}
