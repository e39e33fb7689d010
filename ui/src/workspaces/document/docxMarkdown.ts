// Reads a DOCX file into Markdown that keeps what a translation must carry:
// headings (# by level), ordered and bulleted lists with their nesting, tables
// (pipe tables, one line per row), bold and italic, hyperlinks, footnotes and
// endnotes (as `[^n]` references with `[^n]: text` definitions), and every
// piece of text, also inside text boxes, content controls, fields, tracked
// insertions and elements this reader does not know (it walks into those).
// Tracked deletions are left out: they are no longer the document's text.
//
// A note's definition follows the block that refers to it (the paragraph, the
// table, or the whole list), after a blank line: the chunker cuts on blank
// lines first and packs neighbouring pieces greedily, so the definition lands
// in the same block as its reference, or at worst in the next one, and it
// stays valid Markdown (a definition cannot interrupt a paragraph). Notes and
// cells that hold several paragraphs keep them on continuation lines so that
// no blank line splits them.

import { t } from "../../i18n";
import { docxDamaged, docxArchiveRefusal, docxInflationRefusal } from "./docxArchive";
import { parseDocxXml } from "./docxXml";

// What the Markdown may grow to, in code units. Indentation, emphasis markers
// and the cells a merged cell keeps can make it longer than the text of the
// XML; the bound keeps a hostile file from making it grow past memory.
export const MAX_DOCX_MARKDOWN_LENGTH = 64 * 1024 * 1024;
export const docxTextTooLong = () => t("document.docx.textTooLong");

/** The XML text of the package's parts that the Markdown is made from; null where a part is absent. */
export interface DocxParts {
  document: string;
  documentRels: string | null;
  styles: string | null;
  numbering: string | null;
  footnotes: string | null;
  endnotes: string | null;
}

const WORD_NAMESPACES = new Set([
  "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
  "http://purl.oclc.org/ooxml/wordprocessingml/main",
]);
const MATH_NAMESPACES = new Set([
  "http://schemas.openxmlformats.org/officeDocument/2006/math",
  "http://purl.oclc.org/ooxml/officeDocument/math",
]);
const COMPATIBILITY_NAMESPACE = "http://schemas.openxmlformats.org/markup-compatibility/2006";

const isWord = (node: Element, name: string) => node.localName === name && WORD_NAMESPACES.has(node.namespaceURI ?? "");
const wordName = (node: Element) => (WORD_NAMESPACES.has(node.namespaceURI ?? "") ? node.localName : null);
const wordChildren = (node: Element, name: string) => Array.from(node.children).filter((child) => isWord(child, name));
const wordChild = (node: Element | undefined, name: string) =>
  node === undefined ? undefined : wordChildren(node, name)[0];
/** An attribute by its local name, in a namespace whose URI contains `namespacePart` (`w:val`; `r:id` with "relationships"). */
function attribute(node: Element | undefined, name: string, namespacePart = ""): string | null {
  if (node === undefined) return null;
  for (const found of Array.from(node.attributes)) {
    if (found.localName === name && (found.namespaceURI ?? "").includes(namespacePart)) return found.value;
  }
  return null;
}
const valueOf = (node: Element | undefined) => attribute(node, "val");
/** A toggle such as <w:b/>: on unless its value says off. */
const isOn = (node: Element | undefined) =>
  node !== undefined && !["false", "0", "off", "none"].includes(valueOf(node) ?? "true");

// Parts of a paragraph or run that hold no text of the document.
const SKIPPED = new Set([
  "pPr",
  "rPr",
  "sectPr",
  "tblPr",
  "trPr",
  "tcPr",
  "del",
  "moveFrom",
  "delText",
  "instrText",
  "delInstrText",
  "sdtPr",
  "sdtEndPr",
  "footnoteRef",
  "endnoteRef",
  "fldChar",
]);

/** Pushes one by one: spreading a long list into push() would overflow the stack. */
function append<T>(target: T[], items: readonly T[]): void {
  for (const item of items) target.push(item);
}

interface Style {
  name: string;
  basedOn: string | null;
  outlineLevel: number | null;
  numbering: { numId: string | null; level: number | null };
  bold: boolean;
  italic: boolean;
}

interface ListLevel {
  ordered: boolean;
  start: number;
}

/** The code units the Markdown may still take. */
class Budget {
  constructor(private left: number) {}

  /** Throws the refusal once more has been asked for than there is. */
  spend(units: number): void {
    this.left -= units;
    if (this.left < 0) throw docxTextTooLong();
  }
}

/** What the walk looks things up in, and the counters it keeps. */
interface Context {
  budget: Budget;
  /** The label given to each note, by part and identifier: a note referred to again is not written again. */
  noteLabels: Map<string, string>;
  styles: Map<string, Style>;
  lists: Map<string, Map<number, ListLevel>>;
  links: Map<string, string>;
  footnotes: Map<string, Element>;
  endnotes: Map<string, Element>;
  noteCount: number;
  counters: Map<string, number[]>;
}

/** Collects the Markdown of consecutive blocks: blank lines between blocks, list items on consecutive lines. */
class Writer {
  readonly parts: string[] = [];
  /** Definitions of notes met inside a cell or a note, handed to the block around it. */
  readonly heldNotes: string[] = [];
  private items: string[] = [];
  private itemNotes: string[] = [];
  /** The column where the text of the last item at each level starts, for nesting the next. */
  readonly textColumns: number[] = [];

  constructor(
    private readonly budget: Budget,
    private readonly holdNotes: boolean,
  ) {}

  block(text: string, notes: readonly string[]): void {
    this.endList();
    this.budget.spend(text.length + 2);
    if (text.trim() !== "") this.parts.push(text);
    this.place(notes);
  }

  item(text: string, notes: readonly string[]): void {
    this.budget.spend(text.length + 1);
    this.items.push(text);
    append(this.itemNotes, notes);
  }

  finish(): string[] {
    this.endList();
    return this.parts;
  }

  private endList(): void {
    if (this.items.length > 0) this.parts.push(this.items.join("\n"));
    this.items = [];
    this.textColumns.length = 0;
    const notes = this.itemNotes;
    this.itemNotes = [];
    this.place(notes);
  }

  private place(notes: readonly string[]): void {
    for (const note of notes) this.budget.spend(note.length + 2);
    append(this.holdNotes ? this.heldNotes : this.parts, notes);
  }
}

interface Segment {
  text: string;
  bold: boolean;
  italic: boolean;
  /** Markdown already made (a note reference, a link): never wrapped or escaped again. */
  raw?: boolean;
}

/** A paragraph's content: its text pieces, the definitions of the notes it refers to, and its text boxes. */
interface Inline {
  segments: Segment[];
  notes: string[];
  boxes: Element[];
}

const emptyInline = (): Inline => ({ segments: [], notes: [], boxes: [] });

/** Of an mc:AlternateContent, the one choice to read: the first that holds text, so a text box is read once. */
function chosenAlternative(node: Element): Element | undefined {
  const options = Array.from(node.children).filter((child) => child.namespaceURI === COMPATIBILITY_NAMESPACE);
  return options.find((option) => option.getElementsByTagNameNS("*", "t").length > 0);
}

function runFormat(run: Element, context: Context, outer: { bold: boolean; italic: boolean }) {
  const properties = wordChild(run, "rPr");
  const style = context.styles.get(valueOf(wordChild(properties, "rStyle")) ?? "");
  const toggle = (name: "b" | "i", fromStyle: boolean | undefined, inherited: boolean) => {
    const direct = wordChild(properties, name);
    return direct !== undefined ? isOn(direct) : (fromStyle ?? false) || inherited;
  };
  return { bold: toggle("b", style?.bold, outer.bold), italic: toggle("i", style?.italic, outer.italic) };
}

function noteReference(node: Element, kind: "footnote" | "endnote", context: Context, into: Inline): void {
  const id = attribute(node, "id") ?? "";
  const note = (kind === "footnote" ? context.footnotes : context.endnotes).get(id);
  if (note === undefined) return;
  const known = context.noteLabels.get(`${kind} ${id}`);
  if (known !== undefined) {
    into.segments.push({ text: known, bold: false, italic: false, raw: true });
    return;
  }
  context.noteCount += 1;
  const label = `[^${context.noteCount}]`;
  context.noteLabels.set(`${kind} ${id}`, label);
  into.segments.push({ text: label, bold: false, italic: false, raw: true });
  const writer = new Writer(context.budget, true);
  walkBlocks(note, context, writer);
  const lines = [...writer.finish(), ...writer.heldNotes].flatMap((part) => part.split("\n")).map((l) => l.trim());
  const text = lines.filter((line) => line !== "").join("\n    ");
  into.notes.push(`${label}: ${text}`);
}

function hyperlink(node: Element, context: Context, format: { bold: boolean; italic: boolean }, into: Inline): void {
  const inner = emptyInline();
  walkInline(node, context, format, inner);
  append(into.notes, inner.notes);
  append(into.boxes, inner.boxes);
  const url = context.links.get(attribute(node, "id", "relationships") ?? "");
  const text = segmentsMarkdown(inner.segments);
  // Link text with brackets or several lines could not be written as one link; its text stays as it is.
  if (url === undefined || text.trim() === "" || /[\n[\]]/.test(text)) {
    append(into.segments, inner.segments);
    return;
  }
  const target = /[\s()<>]/.test(url) ? `<${url.replace(/[<>]/g, encodeURIComponent)}>` : url;
  into.segments.push({ text: `[${text}](${target})`, bold: false, italic: false, raw: true });
}

/** Appends the text inside `node` to `into`, with the run formatting in force. */
function walkInline(node: Element, context: Context, format: { bold: boolean; italic: boolean }, into: Inline): void {
  const push = (text: string) => into.segments.push({ text, ...format });
  for (const child of Array.from(node.children)) {
    const name = wordName(child);
    if (name === null) {
      if (child.namespaceURI === COMPATIBILITY_NAMESPACE && child.localName === "AlternateContent") {
        const chosen = chosenAlternative(child);
        if (chosen !== undefined) walkInline(chosen, context, format, into);
      } else if (MATH_NAMESPACES.has(child.namespaceURI ?? "") && child.localName === "t") {
        push(child.textContent ?? "");
      } else {
        walkInline(child, context, format, into);
      }
      continue;
    }
    if (SKIPPED.has(name)) continue;
    switch (name) {
      case "r":
        walkInline(child, context, runFormat(child, context, format), into);
        break;
      case "t":
        push(child.textContent ?? "");
        break;
      case "tab":
      case "ptab":
        push("\t");
        break;
      case "br":
      case "cr":
        push("\n");
        break;
      case "noBreakHyphen":
        push("\u2011");
        break;
      case "footnoteReference":
        noteReference(child, "footnote", context, into);
        break;
      case "endnoteReference":
        noteReference(child, "endnote", context, into);
        break;
      case "hyperlink":
        hyperlink(child, context, format, into);
        break;
      case "txbxContent":
        into.boxes.push(child);
        break;
      default:
        walkInline(child, context, format, into);
    }
  }
}

/** The segments as Markdown: emphasis markers around the text of each line, white space kept outside them. */
function segmentsMarkdown(segments: readonly Segment[]): string {
  const merged: Segment[] = [];
  for (const segment of segments) {
    const last = merged[merged.length - 1];
    if (
      last !== undefined &&
      !last.raw &&
      !segment.raw &&
      last.bold === segment.bold &&
      last.italic === segment.italic
    ) {
      last.text += segment.text;
    } else {
      merged.push({ ...segment });
    }
  }
  return merged
    .map(({ text, bold, italic, raw }) => {
      const marker = raw ? "" : bold && italic ? "***" : bold ? "**" : italic ? "*" : "";
      if (marker === "") return text;
      return text
        .split("\n")
        .map((line) => {
          const core = line.trim();
          if (core === "") return line;
          const start = line.length - line.trimStart().length;
          return `${line.slice(0, start)}${marker}${core}${marker}${line.slice(start + core.length)}`;
        })
        .join("\n");
    })
    .join("");
}

function styleChain(context: Context, styleId: string | null): Style[] {
  const chain: Style[] = [];
  const seen = new Set<string>();
  for (let id = styleId; id !== null && !seen.has(id) && chain.length < 16;) {
    seen.add(id);
    const style = context.styles.get(id);
    if (style === undefined) break;
    chain.push(style);
    id = style.basedOn;
  }
  return chain;
}

const HEADING_NAME = /^heading\s*([1-9])$/i;

function headingLevel(properties: Element | undefined, context: Context): number | null {
  const styleId = valueOf(wordChild(properties, "pStyle"));
  const direct = valueOf(wordChild(properties, "outlineLvl"));
  const fromOutline = (value: number | null) => (value !== null && value >= 0 && value < 9 ? value + 1 : null);
  let level = fromOutline(direct === null ? null : Number(direct));
  const chain = styleChain(context, styleId);
  for (const style of chain) {
    if (level !== null) break;
    const named = HEADING_NAME.exec(style.name);
    if (named !== null) level = Number(named[1]);
    else if (/^title$/i.test(style.name)) level = 1;
    else level = fromOutline(style.outlineLevel);
  }
  // Without a style table the identifiers are all there is; Word's are "Heading1" and so on.
  if (level === null && chain.length === 0 && styleId !== null) {
    const named = HEADING_NAME.exec(styleId);
    if (named !== null) level = Number(named[1]);
  }
  return level === null ? null : Math.min(level, 6);
}

function listOf(properties: Element | undefined, context: Context) {
  const direct = wordChild(properties, "numPr");
  let numId = valueOf(wordChild(direct, "numId"));
  let levelText = valueOf(wordChild(direct, "ilvl"));
  for (const style of styleChain(context, valueOf(wordChild(properties, "pStyle")))) {
    numId ??= style.numbering.numId;
    if (levelText === null && style.numbering.level !== null) levelText = String(style.numbering.level);
  }
  if (numId === null || numId === "0") return null;
  const level = Math.min(Math.max(Number(levelText ?? 0) || 0, 0), 8);
  const definition = context.lists.get(numId)?.get(level) ?? { ordered: false, start: 1 };
  return { numId, level, ...definition };
}

function paragraph(node: Element, context: Context, writer: Writer): void {
  const properties = wordChild(node, "pPr");
  const inline = emptyInline();
  walkInline(node, context, { bold: false, italic: false }, inline);
  const text = segmentsMarkdown(inline.segments);
  const heading = headingLevel(properties, context);
  const list = heading === null ? listOf(properties, context) : null;
  if (text.trim() === "") {
    writer.block("", inline.notes);
  } else if (heading !== null) {
    const oneLine = text
      .split("\n")
      .map((line) => line.trim())
      .filter((line) => line !== "")
      .join(" ");
    writer.block(`${"#".repeat(heading)} ${oneLine}`, inline.notes);
  } else if (list !== null) {
    const counters = context.counters.get(list.numId) ?? [];
    counters[list.level] = (counters[list.level] ?? list.start - 1) + 1;
    counters.length = list.level + 1;
    context.counters.set(list.numId, counters);
    const marker = list.ordered ? `${counters[list.level]}.` : "-";
    const column = list.level === 0 ? 0 : (writer.textColumns[list.level - 1] ?? 4 * list.level);
    writer.textColumns[list.level] = column + marker.length + 1;
    writer.textColumns.length = list.level + 1;
    const continuation = `\n${" ".repeat(column + marker.length + 1)}`;
    const lines = text.split("\n").length;
    // Checked before the indented text is made: it can be many times longer than the text.
    context.budget.spend(column + lines * continuation.length);
    // An empty line stays empty: indented spaces alone would hide a blank line from the chunker.
    const indented = text.trim().replace(/\n(?!\n)/g, continuation);
    writer.item(`${" ".repeat(column)}${marker} ${indented}`, inline.notes);
  } else {
    // White space that opens a paragraph is layout (a first-line indent), and as Markdown would make it code.
    writer.block(text.trim(), inline.notes);
  }
  for (const box of inline.boxes) walkBlocks(box, context, writer);
}

const escapeCell = (text: string) => text.replace(/\|/g, "\\|");
// A word processor's tables have at most 63 columns.
const MAX_COLUMNS = 63;

/** The element's children of this name, also those inside content controls and other wrappers. */
function childrenThrough(node: Element, name: string): Element[] {
  return Array.from(node.children).flatMap((child) => {
    if (isWord(child, name)) return [child];
    if (isWord(child, "tbl") || SKIPPED.has(wordName(child) ?? "")) return [];
    return childrenThrough(child, name);
  });
}

function table(node: Element, context: Context, writer: Writer): void {
  const notes: string[] = [];
  const rows = childrenThrough(node, "tr").map((row) =>
    childrenThrough(row, "tc").flatMap((cell) => {
      const inner = new Writer(context.budget, true);
      walkBlocks(cell, context, inner);
      const lines = inner.finish().flatMap((part) => part.split("\n"));
      append(notes, inner.heldNotes);
      const span = Number(valueOf(wordChild(wordChild(cell, "tcPr"), "gridSpan")) ?? 1) || 1;
      // A merged cell keeps its column count, so the columns after it stay in place.
      const filler = Array.from({ length: Math.min(Math.max(span, 1), MAX_COLUMNS) - 1 }, () => "");
      context.budget.spend(3 * filler.length);
      return [escapeCell(lines.map((line) => line.trim()).join("<br>")), ...filler];
    }),
  );
  const width = rows.reduce((widest, row) => Math.max(widest, row.length), 0);
  if (width === 0) {
    writer.block("", notes);
    return;
  }
  // Only the head must have every column (a shorter row of the body is read as ending in empty cells).
  const line = (cells: readonly string[]) => `|${cells.map((cell) => (cell === "" ? " " : ` ${cell} `)).join("|")}|`;
  const [head = [], ...body] = rows;
  const padded = (cells: readonly string[]) => Array.from({ length: width }, (_, i) => cells[i] ?? "");
  const markdown = [line(padded(head)), line(padded([]).fill("---")), ...body.map(line)].join("\n");
  writer.block(markdown, notes);
}

/** Writes the blocks inside `node` (the body, a cell, a note, a text box) in order. */
function walkBlocks(node: Element, context: Context, writer: Writer): void {
  for (const child of Array.from(node.children)) {
    const name = wordName(child);
    if (name === "p") paragraph(child, context, writer);
    else if (name === "tbl") table(child, context, writer);
    else if (name !== null && SKIPPED.has(name)) continue;
    else if (child.namespaceURI === COMPATIBILITY_NAMESPACE && child.localName === "AlternateContent") {
      const chosen = chosenAlternative(child);
      if (chosen !== undefined) walkBlocks(chosen, context, writer);
    } else walkBlocks(child, context, writer);
  }
}

function readStyles(root: Element | null): Map<string, Style> {
  const styles = new Map<string, Style>();
  for (const style of root === null ? [] : wordChildren(root, "style")) {
    const id = attribute(style, "styleId");
    if (id === null) continue;
    const paragraphProperties = wordChild(style, "pPr");
    const numbering = wordChild(paragraphProperties, "numPr");
    const runProperties = wordChild(style, "rPr");
    const outline = valueOf(wordChild(paragraphProperties, "outlineLvl"));
    const level = valueOf(wordChild(numbering, "ilvl"));
    styles.set(id, {
      name: valueOf(wordChild(style, "name")) ?? id,
      basedOn: valueOf(wordChild(style, "basedOn")),
      outlineLevel: outline === null ? null : Number(outline),
      numbering: { numId: valueOf(wordChild(numbering, "numId")), level: level === null ? null : Number(level) },
      bold: isOn(wordChild(runProperties, "b")),
      italic: isOn(wordChild(runProperties, "i")),
    });
  }
  return styles;
}

function readLists(root: Element | null): Map<string, Map<number, ListLevel>> {
  const abstract = new Map<string, Map<number, ListLevel>>();
  for (const definition of root === null ? [] : wordChildren(root, "abstractNum")) {
    const levels = new Map<number, ListLevel>();
    for (const level of wordChildren(definition, "lvl")) {
      const format = valueOf(wordChild(level, "numFmt")) ?? "decimal";
      if (format === "none") continue;
      const start = Number(valueOf(wordChild(level, "start")) ?? 1);
      levels.set(Number(attribute(level, "ilvl") ?? 0), {
        ordered: format !== "bullet",
        start: Number.isFinite(start) ? start : 1,
      });
    }
    abstract.set(attribute(definition, "abstractNumId") ?? "", levels);
  }
  const lists = new Map<string, Map<number, ListLevel>>();
  for (const num of root === null ? [] : wordChildren(root, "num")) {
    const levels = abstract.get(valueOf(wordChild(num, "abstractNumId")) ?? "");
    if (levels !== undefined) lists.set(attribute(num, "numId") ?? "", levels);
  }
  return lists;
}

const SEPARATOR_NOTES = new Set(["separator", "continuationSeparator", "continuationNotice"]);

function readNotes(root: Element | null, name: string): Map<string, Element> {
  const notes = new Map<string, Element>();
  for (const note of root === null ? [] : wordChildren(root, name)) {
    if (SEPARATOR_NOTES.has(attribute(note, "type") ?? "")) continue;
    notes.set(attribute(note, "id") ?? "", note);
  }
  return notes;
}

function readLinks(root: Element | null): Map<string, string> {
  const links = new Map<string, string>();
  for (const relation of root === null ? [] : Array.from(root.children)) {
    if (relation.getAttribute("TargetMode") !== "External" || !/\/hyperlink$/.test(relation.getAttribute("Type") ?? ""))
      continue;
    links.set(relation.getAttribute("Id") ?? "", relation.getAttribute("Target") ?? "");
  }
  return links;
}

/**
 * The Markdown of a DOCX package's parts, at most `maxLength` code units.
 * Throws the reason when a part is refused or not well-formed, or the
 * Markdown would be longer.
 */
export function markdownOfParts(parts: DocxParts, maxLength = MAX_DOCX_MARKDOWN_LENGTH): string {
  const parsed = (text: string | null) => (text === null ? null : parseDocxXml(text));
  const document = parseDocxXml(parts.document);
  const body = wordChild(document, "body");
  if (body === undefined) throw docxDamaged();
  const context: Context = {
    styles: readStyles(parsed(parts.styles)),
    lists: readLists(parsed(parts.numbering)),
    links: readLinks(parsed(parts.documentRels)),
    footnotes: readNotes(parsed(parts.footnotes), "footnote"),
    endnotes: readNotes(parsed(parts.endnotes), "endnote"),
    noteCount: 0,
    counters: new Map(),
    budget: new Budget(maxLength),
    noteLabels: new Map(),
  };
  const writer = new Writer(context.budget, false);
  walkBlocks(body, context, writer);
  return writer.finish().join("\n\n");
}

// Package relationship types, by the end of their URI (transitional and strict share it).
const RELATION = {
  document: "/officeDocument",
  styles: "/styles",
  numbering: "/numbering",
  footnotes: "/footnotes",
  endnotes: "/endnotes",
} as const;

/** `target` taken relative to the folder `base` (ending in "/" or empty), as a path inside the archive. */
function resolvePath(base: string, target: string): string {
  const segments = target.startsWith("/") ? [] : base.split("/").filter((s) => s !== "");
  for (const segment of target.split("/")) {
    if (segment === "..") segments.pop();
    else if (segment !== "." && segment !== "") segments.push(segment);
  }
  return segments.join("/");
}

function targetsOf(rels: Element | null, base: string): Map<string, string> {
  const targets = new Map<string, string>();
  for (const relation of rels === null ? [] : Array.from(rels.children)) {
    const type = relation.getAttribute("Type") ?? "";
    const ending = type.slice(type.lastIndexOf("/"));
    if (!targets.has(ending) && relation.getAttribute("TargetMode") !== "External") {
      targets.set(ending, resolvePath(base, relation.getAttribute("Target") ?? ""));
    }
  }
  return targets;
}

/**
 * The Markdown of a DOCX file. The archive is first held to the bounds of
 * docxArchive.ts, so nothing is inflated from a ZIP bomb; each XML part is then
 * held to those of docxXml.ts. Rejects with the reason.
 */
export async function docxMarkdown(bytes: Uint8Array): Promise<string> {
  const refusal = docxArchiveRefusal(bytes) ?? (await docxInflationRefusal(bytes));
  if (refusal !== null) throw refusal;
  try {
    const { default: JSZip } = await import("jszip");
    const archive = await JSZip.loadAsync(bytes);
    const read = async (path: string | undefined) => {
      const entry = path === undefined ? null : archive.file(path);
      return entry === null ? null : entry.async("string");
    };
    const parsedRels = async (path: string) => {
      const text = await read(path);
      return text === null ? null : parseDocxXml(text);
    };
    const documentPath = targetsOf(await parsedRels("_rels/.rels"), "").get(RELATION.document) ?? "word/document.xml";
    const folder = documentPath.slice(0, documentPath.lastIndexOf("/") + 1);
    const relsPath = `${folder}_rels/${documentPath.slice(folder.length)}.rels`;
    const documentRels = await read(relsPath);
    const targets = targetsOf(documentRels === null ? null : parseDocxXml(documentRels), folder);
    const document = await read(documentPath);
    if (document === null) throw docxDamaged();
    return markdownOfParts({
      document,
      documentRels,
      styles: await read(targets.get(RELATION.styles)),
      numbering: await read(targets.get(RELATION.numbering)),
      footnotes: await read(targets.get(RELATION.footnotes)),
      endnotes: await read(targets.get(RELATION.endnotes)),
    });
  } catch (error) {
    throw typeof error === "string" ? error : docxDamaged();
  }
}
