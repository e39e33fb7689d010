// The text workspace's state. It lives as long as the page: visits to other
// tabs keep the input, the output and a running translation.

import { SIMPLIFIED_CHINESE } from "./detection";
import type { LongInput } from "./longInput";

export interface TextWorkspaceData {
  input: string;
  /** The last answer as received (unformatted), shown as it streams; never the model's thinking. */
  output: string;
  /** The model's thinking during the last translation. */
  thinking: string;
  /** The model is thinking now. */
  inThinking: boolean;
  /** The thinking text is shown. */
  thinkingOpen: boolean;
  /** A text too long for the model's context waits for the user's choice. */
  longInput: LongInput | null;
  /** A pasted image as a data address, or null. */
  image: string | null;
  translating: boolean;
  sourceCode: string;
  targetCode: string;
  /** The copy button shows its confirmation. */
  copied: boolean;
  readerOpen: boolean;
  configOpen: boolean;
  /** "翻译" was pressed while a document run holds the host's completion: the user is asked to pause it. */
  askingToPause: boolean;
  /** The history dialog is shown. */
  historyOpen: boolean;
}

export const initialTextWorkspace: TextWorkspaceData = {
  input: "",
  output: "",
  thinking: "",
  inThinking: false,
  thinkingOpen: false,
  longInput: null,
  image: null,
  translating: false,
  sourceCode: "auto",
  // The catalogue's Simplified Chinese, so the drop-down, the prompts and the
  // detection swap rule agree from the start.
  targetCode: SIMPLIFIED_CHINESE,
  copied: false,
  readerOpen: false,
  configOpen: false,
  askingToPause: false,
  historyOpen: false,
};
