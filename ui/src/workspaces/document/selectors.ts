// Reads of the document workspace's store, for its parts. Each returns a
// value that stays equal while what it reads is unchanged, so a part redraws
// only when its own reading changes.

import { isRTLLanguage } from "../../state/languages/catalogue";
import { isSettled } from "./blocks";
import { blockCounts } from "./runPace";
import type { DocumentWorkspaceData } from "./initialState";

const direction = (code: string) => (isRTLLanguage(code) ? "rtl" : "ltr");

export const documentSelectors = {
  fileName: (s: DocumentWorkspaceData) => s.fileName,
  sourceLang: (s: DocumentWorkspaceData) => s.sourceLang,
  targetLang: (s: DocumentWorkspaceData) => s.targetLang,
  blockIds: (s: DocumentWorkspaceData) => s.blockIds,
  blocks: (s: DocumentWorkspaceData) => s.blocks,
  hasBlocks: (s: DocumentWorkspaceData) => s.blockIds.length > 0,
  running: (s: DocumentWorkspaceData) => s.running,
  progress: (s: DocumentWorkspaceData) => s.progress,
  comparisonOpen: (s: DocumentWorkspaceData) => s.comparisonOpen,
  configOpen: (s: DocumentWorkspaceData) => s.configOpen,
  exportMenuOpen: (s: DocumentWorkspaceData) => s.exportMenuOpen,
  background: (s: DocumentWorkspaceData) => s.background,
  scrollTarget: (s: DocumentWorkspaceData) => s.scrollTarget,
  retranslating: (s: DocumentWorkspaceData) => s.retranslatingId !== null,
  sourceDirection: (s: DocumentWorkspaceData) => direction(s.sourceLang),
  targetDirection: (s: DocumentWorkspaceData) => direction(s.targetLang),
  /** Disabled with no blocks, and while a re-translation streams (a run can always be stopped). */
  canTranslate: (s: DocumentWorkspaceData) => s.running || (s.blockIds.length > 0 && s.retranslatingId === null),
  canExport: (s: DocumentWorkspaceData) => s.blockIds.length > 0 && !s.running,
  block: (index: number) => (s: DocumentWorkspaceData) => s.blocks[index],
  askingToPause: (s: DocumentWorkspaceData) => s.askingToPause,
  exportChoice: (s: DocumentWorkspaceData) => s.exportChoice,
  confirmingClear: (s: DocumentWorkspaceData) => s.confirmingClear,
  discarded: (s: DocumentWorkspaceData) => s.discarded,
  translatedCount: (s: DocumentWorkspaceData) => s.blocks.filter((block) => block.status === "done").length,
  /** Where the blocks stand; compare it field by field (a new record each call). */
  counts: (s: DocumentWorkspaceData) => blockCounts(s.blocks),
  missingTermsCount: (s: DocumentWorkspaceData) => blockCounts(s.blocks).missingTerms,
  onlyMissingTerms: (s: DocumentWorkspaceData) => s.onlyMissingTerms,
  /** The positions of the blocks the list shows when filtered (a new array each call), or null for all. */
  listedIndices: (s: DocumentWorkspaceData) =>
    s.onlyMissingTerms ? s.blocks.flatMap((block, index) => (block.missingTerms ? [index] : [])) : null,
  runFigures: (s: DocumentWorkspaceData) => s.runFigures,
  /** A run's progress as its tab shows it, "done/total", or null when no run goes on. */
  runProgress: (s: DocumentWorkspaceData) =>
    s.running ? `${s.blocks.filter(isSettled).length}/${s.blocks.length}` : null,
};
