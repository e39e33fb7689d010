// A loaded document as the workspace holds it: its blocks (text chunks and
// page images), and the texts made from them for export, comparison and
// language detection. Pure.

import { t } from "../../i18n";
import type { Comparison } from "../comparison/rows";
import type { TermPair } from "./glossaryCheck";
import { trimWhiteSpace, isBlank } from "../whiteSpace";
import { splitTextIntoChunks } from "./chunker";
import { headUnits } from "./codeUnits";
import { PNG_DATA_URL, pageReference } from "./pagePictures";

/** "skipped": the user passed over a failed block; a resume leaves it as a done one. */
export type BlockStatus = "pending" | "translating" | "done" | "error" | "skipped";

export interface Block {
  readonly id: string;
  readonly type: "text" | "image";
  /** The trimmed chunk, or for an image its page reference or the page picture's data URL (pagePictures.ts). */
  readonly content: string;
  /** The answer received so far: never the model's thinking. */
  readonly translation: string;
  readonly status: BlockStatus;
  /** The model's thinking while this block was translated, when it showed any. */
  readonly thinking?: string;
  /** The model is thinking now. */
  readonly inThinking?: boolean;
  /** Why the block failed, in the user's words; set with the status "error". */
  readonly error?: string;
  /** The glossary terms found in the source whose required translation the answer lacks; never empty when present. */
  readonly missingTerms?: readonly TermPair[];
}

/** A block a resume passes over: translated, or skipped by the user. */
export function isSettled(block: Block): boolean {
  return block.status === "done" || block.status === "skipped";
}

export const CHUNK_LENGTH = 1000;
export const DETECTION_SAMPLE_LENGTH = 500;
/** Detection runs only on a sample longer than this, once trimmed. */
export const DETECTION_MIN_LENGTH = 5;

// "[IMAGE_PAGE:" + a page number, or (texts of older versions) a PNG data URL
// up to the first "]" on the same line, + "]".
const PAGE_IMAGE_MARKER = /\[IMAGE_PAGE:(data:image\/png;base64,[^\]\n]*|[1-9][0-9]{0,8})\]/g;

/** CR LF and lone CR become LF; three or more line feeds in a row become two. */
export function normaliseLineEnds(text: string): string {
  return text.replace(/\r\n?/g, "\n").replace(/\n{3,}/g, "\n\n");
}

/** The last component of a path, after its last slash or backslash. */
export function fileNameOf(path: string): string {
  return path.slice(Math.max(path.lastIndexOf("/"), path.lastIndexOf("\\")) + 1);
}

/** A .docx file, whatever the case of its extension, is read by the front end. */
export function isDocx(path: string): boolean {
  return path.toLowerCase().endsWith(".docx");
}

/** The blocks of a normalised document text, in order: page images in place, text cut into trimmed chunks. */
export function buildBlocks(text: string, makeId: () => string): Block[] {
  const blocks: Block[] = [];
  const add = (type: Block["type"], content: string) =>
    blocks.push({ id: makeId(), type, content, translation: "", status: "pending" });
  const addText = (piece: string) => {
    if (isBlank(piece)) return;
    for (const chunk of splitTextIntoChunks(piece, CHUNK_LENGTH)) {
      const trimmed = trimWhiteSpace(chunk);
      // A chunk of white space alone would be an empty block.
      if (trimmed !== "") add("text", trimmed);
    }
  };
  let last = 0;
  for (const marker of text.matchAll(PAGE_IMAGE_MARKER)) {
    addText(text.slice(last, marker.index));
    const inside = marker[1] ?? "";
    add("image", inside.startsWith(PNG_DATA_URL) ? inside : pageReference(Number(inside)));
    last = marker.index + marker[0].length;
  }
  addText(text.slice(last));
  return blocks;
}

/** The sample sent for detection, or null when it is too short to try. */
export function detectionSample(blocks: readonly Block[]): string | null {
  const text = blocks
    .filter((block) => block.type === "text")
    .map((block) => block.content)
    .join("\n");
  const sample = headUnits(text, DETECTION_SAMPLE_LENGTH);
  return trimWhiteSpace(sample).length > DETECTION_MIN_LENGTH ? sample : null;
}

/** Every translation in order, a blank line between two. */
export function exportText(blocks: readonly Block[]): string {
  return blocks.map((block) => block.translation).join("\n\n");
}

/** Why a block has no translation to export, or null when it has one. */
export function missingReason(block: Block): string | null {
  switch (block.status) {
    case "done":
      return isBlank(block.translation) ? "译文为空" : null;
    case "pending":
      return "未翻译";
    case "translating":
      return "翻译未完成";
    case "error":
      return "翻译失败";
    case "skipped":
      return "已跳过";
  }
}

/** The positions (from 0) of the blocks without a translation to export. */
export function missingBlocks(blocks: readonly Block[]): number[] {
  return blocks.flatMap((block, index) => (missingReason(block) === null ? [] : [index]));
}

const PLACEHOLDER_SOURCE_LENGTH = 40;

/** What stands in an export for a block without translation: its number, what it is, why, and how its source begins. */
export function missingPlaceholder(block: Block, index: number, reason: string): string {
  if (block.type === "image") return `[第 ${index + 1} 段（图片）${reason}]`;
  const line = block.content.replace(/\s+/gu, " ");
  const head = headUnits(line, PLACEHOLDER_SOURCE_LENGTH);
  return `[第 ${index + 1} 段${reason}：${head}${head.length < line.length ? "…" : ""}]`;
}

/**
 * How a document with missing translations is exported: "translated" keeps
 * only the blocks that have one; "marked" puts a placeholder naming the block
 * in each missing one's place.
 */
export type PartialExport = "translated" | "marked";

/** A block as an export shows it: its translation, or the placeholder standing for a missing one. */
export interface ExportPart {
  readonly block: Block;
  /** The block's position, from 0. */
  readonly index: number;
  /** The translation (Markdown), or the placeholder (plain text). */
  readonly text: string;
  readonly placeholder: boolean;
}

/** The blocks an export holds, in order: with "translated" the missing ones are left out. */
export function exportParts(blocks: readonly Block[], mode: PartialExport): ExportPart[] {
  return blocks.flatMap((block, index): ExportPart[] => {
    const reason = missingReason(block);
    if (reason === null) return [{ block, index, text: block.translation, placeholder: false }];
    return mode === "marked"
      ? [{ block, index, text: missingPlaceholder(block, index, reason), placeholder: true }]
      : [];
  });
}

export function partialExportText(blocks: readonly Block[], mode: PartialExport): string {
  return exportParts(blocks, mode)
    .map((part) => part.text)
    .join("\n\n");
}

/** `prefix` + the file name up to its first full stop + "." + `extension`. */
export function exportFileName(fileName: string, prefix = "Translated_", extension = "md"): string {
  const dot = fileName.indexOf(".");
  return `${prefix}${dot === -1 ? fileName : fileName.slice(0, dot)}.${extension}`;
}

/** The comparison reader's rows: each block beside its own translation. */
export function comparisonOf(blocks: readonly Block[]): Comparison {
  return {
    paired: true,
    rows: blocks.map((block) => {
      // The reader speaks the interface language; the exports' markers keep their own words.
      const reason =
        block.status === "error"
          ? t("document.status.error")
          : block.status === "skipped"
            ? t("document.status.skipped")
            : null;
      return {
        src: block.content,
        tgt: trimWhiteSpace(block.translation),
        ...(reason === null ? {} : { missing: reason }),
      };
    }),
  };
}
