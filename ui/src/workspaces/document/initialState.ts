// The document workspace's state. It lives as long as the page: visits to
// other tabs keep the document, its translations and a running run.

import type { PageFurniture } from "../../host/commands";
import { SIMPLIFIED_CHINESE } from "../text/detection";
import type { Block } from "./blocks";
import type { ExportFormat } from "./export/exportFormats";
import type { PictureFile } from "./pagePictures";
import type { RunConfig } from "./prompts";

export interface DocumentWorkspaceData {
  /** The last component of the loaded file's path. */
  fileName: string;
  sourceLang: string;
  targetLang: string;
  blocks: readonly Block[];
  /** Running headers, footers and page numbers left out of the blocks; shown on demand, never translated. */
  furniture: readonly PageFurniture[];
  /** The list of the furniture is shown. */
  furnitureOpen: boolean;
  /** The PDF the image blocks' page references are drawn from; null when they refer to none. */
  pictureFile: PictureFile | null;
  /** The blocks' ids in order; a new array only when the list itself changes. */
  blockIds: readonly string[];
  running: boolean;
  /** Integer percentage. */
  progress: number;
  comparisonOpen: boolean;
  configOpen: boolean;
  /** The export button's menu of formats is shown. */
  exportMenuOpen: boolean;
  background: string;
  /** The configuration of the last full run; null after a load. */
  lastRunConfig: RunConfig | null;
  /** The block a re-translation is streaming into, or null. */
  retranslatingId: string | null;
  /** The card a run has just started on, to be scrolled into the middle; a new record each time. */
  scrollTarget: { readonly id: string } | null;
  /** "翻译" was pressed while the text workspace holds the host's completion: the user is asked to pause it. */
  askingToPause: boolean;
  /** The export found blocks without translation: the user chooses how to export them. */
  exportChoice: { readonly missing: number; readonly total: number; readonly format: ExportFormat } | null;
  /** The clear button asks before the document goes. */
  confirmingClear: boolean;
  /** The last document the user cleared, restorable until the next load. */
  discarded: DocumentJob | null;
  /** The block list shows only the blocks whose translation lacks glossary terms. */
  onlyMissingTerms: boolean;
  /** The current run's pace, each figure null until enough is known; null when no run goes on. */
  runFigures: RunFigures | null;
}

export interface RunFigures {
  /** Source words per minute (a Chinese or Japanese character counts as a word). */
  readonly wordsPerMinute: number | null;
  /** The time the rest of the run needs at its pace. */
  readonly msLeft: number | null;
}

/** Everything a document job holds, so that bringing it back (after a clear, from its journal) loses nothing. */
export interface DocumentJob {
  readonly fileName: string;
  readonly sourceLang: string;
  readonly targetLang: string;
  readonly blocks: readonly Block[];
  /** Absent in jobs kept before the furniture was: none. */
  readonly furniture?: readonly PageFurniture[];
  /** Absent in jobs without page references. */
  readonly pictureFile?: PictureFile | null;
  readonly background: string;
  readonly lastRunConfig: RunConfig | null;
  readonly progress: number;
}

export const initialDocumentWorkspace: DocumentWorkspaceData = {
  fileName: "",
  sourceLang: "auto",
  // The catalogue's Simplified Chinese, as in the text workspace.
  targetLang: SIMPLIFIED_CHINESE,
  blocks: [],
  furniture: [],
  furnitureOpen: false,
  pictureFile: null,
  blockIds: [],
  running: false,
  progress: 0,
  comparisonOpen: false,
  configOpen: false,
  exportMenuOpen: false,
  background: "",
  lastRunConfig: null,
  retranslatingId: null,
  scrollTarget: null,
  askingToPause: false,
  exportChoice: null,
  confirmingClear: false,
  discarded: null,
  onlyMissingTerms: false,
  runFigures: null,
};
