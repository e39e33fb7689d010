// The two Word exports of a document: its translations one after another,
// and a two-column table with each block's source beside its translation
// (page pictures as pictures). Pure: the result is the file's bytes.

import {
  Document,
  ImageRun,
  Packer,
  Paragraph,
  Table,
  TableCell,
  TableLayoutType,
  TableRow,
  TextRun,
  WidthType,
  type ParagraphChild,
} from "docx";
import { decodeBase64 } from "../../../host/base64";
import { nextTask } from "../../frames";
import type { ExportPart } from "../blocks";
import { DocxContent, xmlSafe, type BodyElement } from "./markdownDocx";

export const SOURCE_HEADING = "原文";
export const TRANSLATION_HEADING = "译文";
export const UNREADABLE_PICTURE = "（图片无法读取）";

// A4 with one-inch margins leaves 9026 twips; each column takes half.
const COLUMN_TWIPS = 4513;
// The widest picture that fits a column, in the 96-per-inch pixels the library counts in.
const PICTURE_MAX_WIDTH = 280;
const PNG_SIGNATURE = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
const PNG_DATA_URL = "data:image/png;base64,";

// Reading Markdown costs milliseconds a block: a long document is converted a
// slice of blocks per task, so the page answers between slices.
const SLICE_MS = 12;

async function inSlices<T, R>(items: readonly T[], each: (item: T) => R): Promise<R[]> {
  const out: R[] = [];
  let sliceStart = performance.now();
  for (const item of items) {
    if (performance.now() - sliceStart > SLICE_MS) {
      await nextTask();
      sliceStart = performance.now();
    }
    out.push(each(item));
  }
  return out;
}

/** Only the translations, in order; a missing block's placeholder stands as plain text. */
export async function translatedDocx(parts: readonly ExportPart[]): Promise<Uint8Array> {
  const content = new DocxContent();
  const body = (await inSlices(parts, (part) => translationElements(part, content))).flat();
  return pack(content, body);
}

/** One row per block: its source on the left, its translation on the right, under a repeated header row. */
export async function bilingualDocx(parts: readonly ExportPart[]): Promise<Uint8Array> {
  const content = new DocxContent();
  const cell = (children: BodyElement[]) =>
    new TableCell({
      width: { size: COLUMN_TWIPS, type: WidthType.DXA },
      // A cell must end in a paragraph; an empty translation still has one.
      children: children.at(-1) instanceof Paragraph ? children : [...children, new Paragraph({})],
    });
  const header = new TableRow({
    tableHeader: true,
    children: [SOURCE_HEADING, TRANSLATION_HEADING].map((text) =>
      cell([new Paragraph({ children: [new TextRun({ text, bold: true })] })]),
    ),
  });
  const rows = await inSlices(
    parts,
    (part) => new TableRow({ children: [cell(sourceElements(part)), cell(translationElements(part, content))] }),
  );
  const table = new Table({
    layout: TableLayoutType.FIXED,
    width: { size: COLUMN_TWIPS * 2, type: WidthType.DXA },
    columnWidths: [COLUMN_TWIPS, COLUMN_TWIPS],
    rows: [header, ...rows],
  });
  return pack(content, [table]);
}

function translationElements(part: ExportPart, content: DocxContent): BodyElement[] {
  if (part.placeholder)
    return [new Paragraph({ children: [new TextRun({ text: xmlSafe(part.text), italics: true })] })];
  return content.markdown(part.text);
}

/** The source as it was read: a text block's paragraphs with their line breaks, or the page's picture. */
function sourceElements({ block }: ExportPart): BodyElement[] {
  if (block.type === "image") return [new Paragraph({ children: [picture(block.content)] })];
  return xmlSafe(block.content)
    .split(/\n{2,}/)
    .map(
      (paragraph) =>
        new Paragraph({
          children: paragraph.split("\n").map((line, i) => new TextRun({ text: line, ...(i > 0 ? { break: 1 } : {}) })),
        }),
    );
}

/** A page picture scaled to the column, or a note in its place when it is no PNG. */
function picture(dataUrl: string): ParagraphChild {
  const bytes = dataUrl.startsWith(PNG_DATA_URL) ? pngBytes(dataUrl.slice(PNG_DATA_URL.length)) : null;
  const size = bytes && pngSize(bytes);
  if (!bytes || !size) return new TextRun({ text: UNREADABLE_PICTURE, italics: true });
  const width = Math.min(size.width, PICTURE_MAX_WIDTH);
  const height = Math.max(1, Math.round((size.height * width) / size.width));
  return new ImageRun({ type: "png", data: bytes, transformation: { width, height } });
}

function pngBytes(base64: string): Uint8Array | null {
  try {
    return decodeBase64(base64);
  } catch {
    return null;
  }
}

/** The width and height a PNG's header gives, or null when the bytes are no PNG. */
export function pngSize(bytes: Uint8Array): { width: number; height: number } | null {
  if (bytes.length < 24 || PNG_SIGNATURE.some((byte, i) => bytes[i] !== byte)) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  // The first chunk is IHDR: its width and height follow the chunk's length and type.
  if (String.fromCharCode(...bytes.subarray(12, 16)) !== "IHDR") return null;
  const width = view.getUint32(16);
  const height = view.getUint32(20);
  return width > 0 && height > 0 ? { width, height } : null;
}

async function pack(content: DocxContent, children: BodyElement[]): Promise<Uint8Array> {
  const document = new Document({
    numbering: content.numbering(),
    footnotes: content.footnotes(),
    sections: [{ children }],
  });
  return new Uint8Array(await Packer.toArrayBuffer(document));
}
