// The formats a document exports to, in the order the export menu offers
// them: the translation as Markdown (the first, as it always was), as Word,
// and source beside translation as Word and as Markdown. Each has its own
// save-dialog filter and proposed file name. The Word writer and the Markdown
// parser behind it load with the first Word export, not with the page.

import { t } from "../../../i18n";
import type { FileFilter } from "../../../host/desktop";
import {
  exportFileName,
  exportParts,
  exportText,
  partialExportText,
  type Block,
  type ExportPart,
  type PartialExport,
} from "../blocks";

export type ExportFormat = "markdown" | "docx" | "bilingualDocx" | "bilingualMarkdown";

export interface ExportFormatInfo {
  readonly format: ExportFormat;
  /** The entry of the export menu, in the interface language. */
  readonly label: string;
  readonly filter: FileFilter;
  readonly prefix: string;
}

export const MARKDOWN_FILTER: FileFilter = { name: "Markdown", extensions: ["md"] };
export const WORD_FILTER: FileFilter = { name: "Word", extensions: ["docx"] };

export const EXPORT_FORMATS: readonly ExportFormatInfo[] = [
  {
    format: "markdown",
    get label() {
      return t("document.export.markdown");
    },
    filter: MARKDOWN_FILTER,
    prefix: "Translated_",
  },
  {
    format: "docx",
    get label() {
      return t("document.export.docx");
    },
    filter: WORD_FILTER,
    prefix: "Translated_",
  },
  {
    format: "bilingualDocx",
    get label() {
      return t("document.export.bilingualDocx");
    },
    filter: WORD_FILTER,
    prefix: "Bilingual_",
  },
  {
    format: "bilingualMarkdown",
    get label() {
      return t("document.export.bilingualMarkdown");
    },
    filter: MARKDOWN_FILTER,
    prefix: "Bilingual_",
  },
];

export function formatInfo(format: ExportFormat): ExportFormatInfo {
  const info = EXPORT_FORMATS.find((entry) => entry.format === format);
  if (info === undefined) throw new Error(`unknown export format: ${String(format)}`);
  return info;
}

/** The name the save dialog proposes: Translated_report.docx for report.final.pdf. */
export function formatFileName(format: ExportFormat, fileName: string): string {
  const { prefix, filter } = formatInfo(format);
  return exportFileName(fileName, prefix, filter.extensions[0]);
}

export type ExportFile =
  { readonly kind: "text"; readonly text: string } | { readonly kind: "bytes"; readonly bytes: Uint8Array };

/**
 * What is written for `format`. `mode` is the user's answer when blocks are
 * missing, null when every block has its translation.
 */
export async function exportFile(
  format: ExportFormat,
  blocks: readonly Block[],
  mode: PartialExport | null,
  /** An image block's picture as a PNG data URL (its page drawn when it has to be); rejects with the reason. */
  picture: (content: string) => Promise<string> = (content) => Promise.resolve(content),
): Promise<ExportFile> {
  // With nothing missing both modes give every block.
  const listed = exportParts(blocks, mode ?? "marked");
  const parts =
    format === "bilingualDocx" || format === "bilingualMarkdown" ? await withPictures(listed, picture) : listed;
  switch (format) {
    case "markdown":
      return { kind: "text", text: mode === null ? exportText(blocks) : partialExportText(blocks, mode) };
    case "docx":
      return { kind: "bytes", bytes: await (await import("./docxDocuments")).translatedDocx(parts) };
    case "bilingualDocx":
      return { kind: "bytes", bytes: await (await import("./docxDocuments")).bilingualDocx(parts) };
    case "bilingualMarkdown":
      return { kind: "text", text: bilingualMarkdown(parts) };
  }
}

/** The parts with each image block's picture in place of its page reference, fetched one after another. */
async function withPictures(
  parts: readonly ExportPart[],
  picture: (content: string) => Promise<string>,
): Promise<ExportPart[]> {
  const out: ExportPart[] = [];
  for (const part of parts) {
    if (part.block.type !== "image") out.push(part);
    else out.push({ ...part, block: { ...part.block, content: await picture(part.block.content) } });
  }
  return out;
}

/** Between two blocks' pairs: a rule, so that one block's translation is not read as the next one's source. */
export const PAIR_SEPARATOR = "\n\n---\n\n";

/** Each block's source followed by its translation (or placeholder); page pictures as Markdown images. */
export function bilingualMarkdown(parts: readonly { block: Block; index: number; text: string }[]): string {
  return parts
    .map(({ block, index, text }) => {
      const source = block.type === "image" ? `![第 ${index + 1} 段原文](${block.content})` : block.content;
      return text === "" ? source : `${source}\n\n${text}`;
    })
    .join(PAIR_SEPARATOR);
}
