// Reads of the text workspace's store, for its parts.

import { isBlank } from "../whiteSpace";
import type { TextWorkspaceData } from "./initialState";

export const textSelectors = {
  input: (s: TextWorkspaceData) => s.input,
  output: (s: TextWorkspaceData) => s.output,
  image: (s: TextWorkspaceData) => s.image,
  translating: (s: TextWorkspaceData) => s.translating,
  sourceCode: (s: TextWorkspaceData) => s.sourceCode,
  targetCode: (s: TextWorkspaceData) => s.targetCode,
  copied: (s: TextWorkspaceData) => s.copied,
  readerOpen: (s: TextWorkspaceData) => s.readerOpen,
  configOpen: (s: TextWorkspaceData) => s.configOpen,
  historyOpen: (s: TextWorkspaceData) => s.historyOpen,
  thinking: (s: TextWorkspaceData) => s.thinking,
  inThinking: (s: TextWorkspaceData) => s.inThinking,
  thinkingOpen: (s: TextWorkspaceData) => s.thinkingOpen,
  longInput: (s: TextWorkspaceData) => s.longInput,
  askingToPause: (s: TextWorkspaceData) => s.askingToPause,
  /** Disabled only while idle with blank input and no image. */
  canTranslate: (s: TextWorkspaceData) => s.translating || !isBlank(s.input) || s.image !== null,
  canCompare: (s: TextWorkspaceData) => s.input !== "" && s.output !== "",
};
