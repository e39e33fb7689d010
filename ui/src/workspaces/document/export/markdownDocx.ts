// Markdown as Word content: a translation's headings, paragraphs, emphasis,
// lists (nested), tables, footnotes, links and code become the matching DOCX
// elements, built with the docx library. The Markdown is read as CommonMark
// with the GitHub extensions (tables, footnotes, strikethrough, task lists).
//
// One DocxContent serves a whole document: footnotes are numbered through it
// in the order they are first referenced, and each list gets a numbering of
// its own, so the labels of one block's notes ([^1]) never meet another's.
// Pure: nothing here touches the host.

import type * as Md from "mdast";
import { fromMarkdown } from "mdast-util-from-markdown";
import { gfmFromMarkdown } from "mdast-util-gfm";
import { toString } from "mdast-util-to-string";
import { gfm } from "micromark-extension-gfm";
import {
  AlignmentType,
  BorderStyle,
  ExternalHyperlink,
  FootnoteReferenceRun,
  HeadingLevel,
  LevelFormat,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableRow,
  TextRun,
  WidthType,
  type INumberingOptions,
  type IRunOptions,
  type ParagraphChild,
} from "docx";

export type BodyElement = Paragraph | Table;

// Characters XML 1.0 cannot hold (C0 controls but tab, line feed and carriage
// return; U+FFFE, U+FFFF; a surrogate without its pair): a PDF's text brings
// form feeds, and one of them would leave a document Word must repair.
const NOT_IN_XML = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|\p{Cs}/gu;

/** The text without the characters a Word document cannot hold. */
export function xmlSafe(text: string): string {
  return text.replace(NOT_IN_XML, "");
}

export function parseMarkdown(text: string): Md.Root {
  return fromMarkdown(text, { extensions: [gfm()], mdastExtensions: [gfmFromMarkdown()] });
}

const HEADINGS = [
  HeadingLevel.HEADING_1,
  HeadingLevel.HEADING_2,
  HeadingLevel.HEADING_3,
  HeadingLevel.HEADING_4,
  HeadingLevel.HEADING_5,
  HeadingLevel.HEADING_6,
] as const;

export const CODE_FONT = "Courier New";
const INDENT = 720; // twips: half an inch per level
const LIST_LEVELS = 9; // what Word's numbering allows
const BULLETS = ["•", "◦", "▪"];
const ORDERED_FORMATS = [LevelFormat.DECIMAL, LevelFormat.LOWER_LETTER, LevelFormat.LOWER_ROMAN];
const WEB_LINK = /^(https?:|mailto:)/i;

type RunStyle = Pick<IRunOptions, "bold" | "italics" | "strike" | "font" | "style">;

interface FlowContext {
  /** List depth of the content, -1 outside lists. */
  readonly level: number;
  /** Left indent (twips) of paragraphs that are not list items themselves. */
  readonly indent: number;
  /** Inside a footnote: Word allows neither notes nor tables there. */
  readonly inNote: boolean;
  readonly source: SourceNotes;
}

/** What one Markdown text says about its footnotes and link definitions. */
interface SourceNotes {
  readonly definitions: Map<string, Md.FootnoteDefinition>;
  readonly links: Map<string, Md.Definition>;
  /** Note number of each label already referenced in this text. */
  readonly numbers: Map<string, number>;
}

export class DocxContent {
  private readonly notes: Record<string, { children: Paragraph[] }> = {};
  private nextNote = 1;
  private nextList = 1;
  private readonly listStarts = new Set<number>([1]);

  /** The Word elements of one Markdown text. */
  markdown(text: string): BodyElement[] {
    const root = parseMarkdown(xmlSafe(text));
    const source: SourceNotes = { definitions: new Map(), links: new Map(), numbers: new Map() };
    collectDefinitions(root, source);
    const referenced = new Set<string>();
    collectReferences(root, referenced);
    const body = this.flow(root.children, { level: -1, indent: 0, inNote: false, source });
    // A definition nothing points at would otherwise vanish: it stays as a paragraph of its own.
    for (const [label, definition] of source.definitions)
      if (!referenced.has(label)) body.push(...this.looseNote(definition, source));
    return body;
  }

  /** The footnotes made so far, for the Document's `footnotes`. */
  footnotes(): Record<string, { children: Paragraph[] }> {
    return { ...this.notes };
  }

  /** The list numberings used so far, for the Document's `numbering`. */
  numbering(): INumberingOptions {
    return {
      config: [
        { reference: "bullet", levels: levels((level) => ({ format: LevelFormat.BULLET, text: bulletOf(level) })) },
        ...[...this.listStarts].map((start) => ({
          reference: orderedReference(start),
          levels: levels((level) => ({
            format: ORDERED_FORMATS[level % ORDERED_FORMATS.length] ?? LevelFormat.DECIMAL,
            text: `%${level + 1}.`,
            start,
          })),
        })),
      ],
    };
  }

  private flow(nodes: readonly Md.Node[], context: FlowContext): BodyElement[] {
    return nodes.flatMap((node) => this.block(node as Md.RootContent, context));
  }

  private block(node: Md.RootContent, context: FlowContext): BodyElement[] {
    const indent = context.indent > 0 ? { indent: { left: context.indent } } : {};
    switch (node.type) {
      case "paragraph":
        return [new Paragraph({ ...indent, children: this.phrasing(node.children, context, {}) })];
      case "heading":
        return [
          new Paragraph({
            ...indent,
            heading: HEADINGS[node.depth - 1] ?? HeadingLevel.HEADING_6,
            children: this.phrasing(node.children, context, {}),
          }),
        ];
      case "thematicBreak":
        return [
          new Paragraph({
            ...indent,
            border: { bottom: { style: BorderStyle.SINGLE, size: 6, color: "999999", space: 1 } },
          }),
        ];
      case "blockquote":
        return this.flow(node.children, { ...context, indent: context.indent + INDENT });
      case "code":
        return codeParagraphs(node.value, context.indent);
      case "html":
        return [new Paragraph({ ...indent, children: [new TextRun(node.value)] })];
      case "list":
        return this.list(node, context);
      case "table":
        return context.inNote ? this.tableAsLines(node, context) : [this.table(node, context)];
      case "footnoteDefinition":
      case "definition":
        // Notes go where they are referenced (or, unreferenced, to the end); link definitions only serve links.
        return [];
      default:
        return [new Paragraph({ ...indent, children: [new TextRun(toString(node))] })];
    }
  }

  private list(list: Md.List, context: FlowContext): BodyElement[] {
    const level = Math.min(context.level + 1, LIST_LEVELS - 1);
    const start = list.ordered ? (list.start ?? 1) : null;
    if (start !== null) this.listStarts.add(start);
    // A list of its own: numbering starts again for every ordered list.
    const instance = this.nextList++;
    const reference = start === null ? "bullet" : orderedReference(start);
    const inner: FlowContext = { ...context, level, indent: INDENT * (level + 1) };
    return list.children.flatMap((item) => {
      const [first, ...rest] = item.children;
      const box = item.checked === true ? "☑ " : item.checked === false ? "☐ " : "";
      const lead =
        first?.type === "paragraph" ? this.phrasing(first.children, inner, {}) : ([] satisfies ParagraphChild[]);
      const marked = new Paragraph({
        numbering: { reference, level, instance },
        children: box === "" ? lead : [new TextRun(box), ...lead],
      });
      const after = first?.type === "paragraph" ? rest : item.children;
      return [marked, ...this.flow(after, inner)];
    });
  }

  private table(table: Md.Table, context: FlowContext): Table {
    const columns = Math.max(1, ...table.children.map((row) => row.children.length));
    const alignments = table.align ?? [];
    return new Table({
      width: { size: 100, type: WidthType.PERCENTAGE },
      rows: table.children.map(
        (row, rowIndex) =>
          new TableRow({
            tableHeader: rowIndex === 0,
            // Markdown allows short rows; Word wants every row to fill the grid.
            children: Array.from({ length: columns }, (_, column) => {
              const cell = row.children[column];
              const children = cell ? this.phrasing(cell.children, context, rowIndex === 0 ? { bold: true } : {}) : [];
              return new TableCell({
                children: [new Paragraph({ alignment: alignmentOf(alignments[column]), children })],
              });
            }),
          }),
      ),
    });
  }

  /** A table where Word allows none (in a footnote): a line per row, cells apart by tabs. */
  private tableAsLines(table: Md.Table, context: FlowContext): Paragraph[] {
    return table.children.map(
      (row) =>
        new Paragraph({
          children: row.children.flatMap((cell, i) => [
            ...(i > 0 ? [new TextRun({ text: "\t" })] : []),
            ...this.phrasing(cell.children, context, {}),
          ]),
        }),
    );
  }

  private phrasing(nodes: readonly Md.PhrasingContent[], context: FlowContext, style: RunStyle): ParagraphChild[] {
    return nodes.flatMap((node) => this.inline(node, context, style));
  }

  private inline(node: Md.PhrasingContent, context: FlowContext, style: RunStyle): ParagraphChild[] {
    switch (node.type) {
      case "text":
        return textRuns(node.value, style);
      case "strong":
        return this.phrasing(node.children, context, { ...style, bold: true });
      case "emphasis":
        return this.phrasing(node.children, context, { ...style, italics: true });
      case "delete":
        return this.phrasing(node.children, context, { ...style, strike: true });
      case "inlineCode":
        return textRuns(node.value, { ...style, font: CODE_FONT });
      case "break":
        return [new TextRun({ ...style, break: 1 })];
      case "html":
        return textRuns(node.value, style);
      case "link":
        return this.link(node.url, node.children, context, style);
      case "linkReference": {
        const definition = context.source.links.get(node.identifier);
        return definition
          ? this.link(definition.url, node.children, context, style)
          : this.phrasing(node.children, context, style);
      }
      case "image":
      case "imageReference":
        return textRuns(`[${node.alt ?? ""}]`, style);
      case "footnoteReference":
        return [this.noteReference(node, context)];
      default:
        return textRuns(toString(node), style);
    }
  }

  private link(url: string, children: Md.PhrasingContent[], context: FlowContext, style: RunStyle): ParagraphChild[] {
    // Notes hold no hyperlinks of their own here: the address is written out.
    if (!WEB_LINK.test(url) || context.inNote) {
      const text = this.phrasing(children, context, style);
      return toString(children) === url ? text : [...text, ...textRuns(` <${url}>`, style)];
    }
    return [
      new ExternalHyperlink({
        link: url,
        children: this.phrasing(children, context, { ...style, style: "Hyperlink" }),
      }),
    ];
  }

  private noteReference(node: Md.FootnoteReference, context: FlowContext): ParagraphChild {
    const { source } = context;
    const known = source.numbers.get(node.identifier);
    // A note is referenced once in Word; a second mention of the label repeats its number.
    if (known !== undefined || context.inNote) {
      return new TextRun({
        text: known !== undefined ? String(known) : `[${node.label ?? node.identifier}]`,
        superScript: true,
      });
    }
    const number = this.nextNote++;
    source.numbers.set(node.identifier, number);
    const definition = source.definitions.get(node.identifier);
    const noteContext: FlowContext = { level: -1, indent: 0, inNote: true, source };
    this.notes[String(number)] = {
      children: definition
        ? this.flow(definition.children, noteContext).filter((element) => element instanceof Paragraph)
        : [],
    };
    return new FootnoteReferenceRun(number);
  }

  /** A definition no reference points at, kept as text: "[label] " and its content. */
  private looseNote(definition: Md.FootnoteDefinition, source: SourceNotes): BodyElement[] {
    const context: FlowContext = { level: -1, indent: 0, inNote: true, source };
    const [first, ...rest] = definition.children;
    const label = new TextRun(`[${definition.label ?? definition.identifier}] `);
    if (first?.type !== "paragraph")
      return [new Paragraph({ children: [label] }), ...this.flow(definition.children, context)];
    return [
      new Paragraph({ children: [label, ...this.phrasing(first.children, context, {})] }),
      ...this.flow(rest, context),
    ];
  }
}

/** A text's runs: each line feed inside a paragraph stays a line break, as the card shows it. */
function textRuns(text: string, style: RunStyle): TextRun[] {
  return text.split("\n").map((line, i) => new TextRun({ ...style, text: line, ...(i > 0 ? { break: 1 } : {}) }));
}

/** Code as it stands: a paragraph per line in a fixed-width face on a grey ground. */
function codeParagraphs(code: string, indent: number): Paragraph[] {
  return code.split("\n").map(
    (line) =>
      new Paragraph({
        ...(indent > 0 ? { indent: { left: indent } } : {}),
        shading: { type: ShadingType.CLEAR, color: "auto", fill: "F2F2F2" },
        children: [new TextRun({ text: line, font: CODE_FONT })],
      }),
  );
}

function collectDefinitions(node: Md.Node, source: SourceNotes): void {
  if (node.type === "footnoteDefinition") {
    const definition = node as Md.FootnoteDefinition;
    if (!source.definitions.has(definition.identifier)) source.definitions.set(definition.identifier, definition);
  } else if (node.type === "definition") {
    const definition = node as Md.Definition;
    if (!source.links.has(definition.identifier)) source.links.set(definition.identifier, definition);
  }
  for (const child of (node as Md.Parent).children ?? []) collectDefinitions(child, source);
}

function collectReferences(node: Md.Node, referenced: Set<string>): void {
  if (node.type === "footnoteReference") referenced.add((node as Md.FootnoteReference).identifier);
  for (const child of (node as Md.Parent).children ?? []) collectReferences(child, referenced);
}

function alignmentOf(align: Md.AlignType | undefined) {
  switch (align) {
    case "center":
      return AlignmentType.CENTER;
    case "right":
      return AlignmentType.RIGHT;
    default:
      return AlignmentType.LEFT;
  }
}

const orderedReference = (start: number) => `ordered-${start}`;
const bulletOf = (level: number) => BULLETS[level % BULLETS.length] ?? "•";

function levels(
  format: (level: number) => { format: (typeof LevelFormat)[keyof typeof LevelFormat]; text: string; start?: number },
) {
  return Array.from({ length: LIST_LEVELS }, (_, level) => ({
    level,
    ...format(level),
    alignment: AlignmentType.LEFT,
    style: { paragraph: { indent: { left: INDENT * (level + 1), hanging: 360 } } },
  }));
}
