// The document workspace's state. It lives only while the view is shown: the
// view makes a fresh store each time it is created.

import { SIMPLIFIED_CHINESE } from "../text/detection";
import type { Block } from "./blocks";
import type { RunConfig } from "./prompts";

export interface DocumentWorkspaceData {
  /** The last component of the loaded file's path. */
  fileName: string;
  sourceLang: string;
  targetLang: string;
  blocks: readonly Block[];
  /** The blocks' ids in order; a new array only when the list itself changes. */
  blockIds: readonly string[];
  running: boolean;
  /** Integer percentage. */
  progress: number;
  comparisonOpen: boolean;
  configOpen: boolean;
  background: string;
  /** The configuration of the last full run; null after a load. */
  lastRunConfig: RunConfig | null;
  /** The block a re-translation is streaming into, or null. */
  retranslatingId: string | null;
  /** The card a run has just started on, to be scrolled into the middle; a new record each time. */
  scrollTarget: { readonly id: string } | null;
}

export const initialDocumentWorkspace: DocumentWorkspaceData = {
  fileName: "",
  sourceLang: "auto",
  // The catalogue's Simplified Chinese, as in the text workspace.
  targetLang: SIMPLIFIED_CHINESE,
  blocks: [],
  blockIds: [],
  running: false,
  progress: 0,
  comparisonOpen: false,
  configOpen: false,
  background: "",
  lastRunConfig: null,
  retranslatingId: null,
  scrollTarget: null,
};
